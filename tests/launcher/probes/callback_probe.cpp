// A hosted library that asks the launcher for its services itself. At its first idle call (the
// main window shown and centred) it runs the steps of "Steps" in section [Probe] of
// "CallbackProbe.ini" beside it, writes what it got to the debugger as key=value lines, and
// closes the launcher. Steps, separated by spaces:
//   move:X,Y        moves the main window          hide / show   hides or shows it
//   size            0x10009 into a RECT of -7s     mask / unmask 0x10007 / 0x10008
//   status:S:TEXT   0x10005 with state S           background:WxH 0x10018; the pixels go to
//   other:CODE      CODE with a block of 0xCD        "background<step>.bin" (width, height as
//   null:CODE       CODE with no data                32-bit numbers, then rows top down, BGR)
// The bitmaps are deleted at the end, after every step ran.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__i386__)
// On 32-bit x86 Idle takes its argument in a register (regparm(3)); elsewhere the attribute is
// empty.
#define PROBE_REGISTER_CALL __attribute__((regparm(3)))
#else
#define PROBE_REGISTER_CALL
#endif

extern "C" int32_t __stdcall Command(uint32_t code, void* data);

namespace {

using Callback = int32_t(__stdcall*)(uint32_t code, void* data);
typedef void(PROBE_REGISTER_CALL* IdleFunc)(int32_t zero);

// Only hostWindow and callback are read, at the start command 0x20002.
struct Host {   // the record of the start command
    void* application;
    HWND hostWindow;
    Callback callback;
    // The record's fields must line up with the block passed at 0x20002.
    void* windows;
};

struct Background {
    int32_t width;
    int32_t height;
    // Set by the callback on return from 0x10018.
    HBITMAP bitmap;
};

// Set in DllMain, so BesideProbe can find this library's own folder.
HMODULE g_module = nullptr;
HWND g_host = nullptr;
Callback g_callback = nullptr;
// Makes the steps run only at the first idle call.
bool g_ran = false;

struct Made {
    int step;
    HBITMAP bitmap;
};
// Bitmaps returned by background requests, kept so they can be checked and deleted after every
// step ran.
std::vector<Made> g_bitmaps;

void Line(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}

std::string Hex(uintptr_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::wstring BesideProbe(const std::wstring& name)
{
    wchar_t path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH * 4);
    std::wstring folder(path, length);
    // Keeps the trailing backslash. With none, rfind gives npos, and npos + 1 wraps to 0, so the
    // bare name is returned.
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

std::vector<std::string> ReadSteps()
{
    wchar_t text[4096] = {};
    // A missing file or key gives the empty default, so no steps.
    GetPrivateProfileStringW(L"Probe", L"Steps", L"", text, 4096,
                             BesideProbe(L"CallbackProbe.ini").c_str());
    std::vector<std::string> steps;
    std::string step;
    for (const wchar_t* c = text;; ++c) {
        // Splits on single spaces and drops empty pieces, so repeated spaces are harmless. Each
        // wide character is cast to char, so only ASCII text survives intact.
        if (*c == L' ' || *c == 0) {
            if (!step.empty())
                steps.push_back(step);
            step.clear();
            if (*c == 0)
                break;
        } else {
            step += static_cast<char>(*c);
        }
    }
    return steps;
}

// The launcher's mask windows on this thread.
std::vector<HWND> Masks()
{
    std::vector<HWND> masks;
    // Only this thread's top-level windows are enumerated, and only those of class TMaskForm are
    // kept.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) CALLBACK -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (std::wcscmp(name, L"TMaskForm") == 0)
                reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&masks));
    return masks;
}

void WritePixels(int step, const DIBSECTION& dib)
{
    std::wstring path = BesideProbe(L"background" + std::to_wstring(step) + L".bin");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    int32_t size[2] = {dib.dsBm.bmWidth, dib.dsBm.bmHeight};
    WriteFile(file, size, sizeof size, &written, nullptr);
    // A positive biHeight means rows are stored bottom up, so output row r is read from stored row
    // height−1−r. For height 200, row 0 comes from 199.
    bool bottomUp = dib.dsBmih.biHeight > 0;
    const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    for (int row = 0; row < size[1]; ++row) {
        int stored = bottomUp ? size[1] - 1 - row : row;
        // Only width×3 bytes of each row are written, dropping any padding up to bmWidthBytes. At
        // width 301 that is 903 of 904 bytes.
        WriteFile(file, bits + size_t(stored) * dib.dsBm.bmWidthBytes, DWORD(size[0]) * 3,
                  &written, nullptr);
    }
    CloseHandle(file);
}

void AskBackground(int step, const std::string& sizes)
{
    // A non-null marker, so a request that never writes the field shows up in the line.
    Background background = {0, 0, reinterpret_cast<HBITMAP>(uintptr_t(0xBADBAD))};
    // A malformed size leaves both fields 0.
    std::sscanf(sizes.c_str(), "%dx%d", &background.width, &background.height);
    int32_t result = g_callback(0x10018, &background);
    std::string line = "background step=" + std::to_string(step) +
                       " result=" + std::to_string(result) +
                       " bitmap=" + Hex(reinterpret_cast<uintptr_t>(background.bitmap));
    DIBSECTION dib = {};
    // Only a DIB section fills the whole DIBSECTION; any other bitmap is reported by address alone
    // and not kept.
    if (background.bitmap &&
        GetObjectW(background.bitmap, sizeof dib, &dib) == int(sizeof dib)) {
        line += " bpp=" + std::to_string(dib.dsBm.bmBitsPixel) +
                " width=" + std::to_string(dib.dsBm.bmWidth) +
                " height=" + std::to_string(dib.dsBm.bmHeight);
        if (dib.dsBm.bmBitsPixel == 24)
            WritePixels(step, dib);
        g_bitmaps.push_back({step, background.bitmap});
    }
    Line(line);
}

void AskStatus(const std::string& step)
{
    int state = 0;
    int consumed = 0;
    // %n records where the text begins. If the prefix doesn't match, consumed stays 0 and the
    // whole step becomes the text.
    std::sscanf(step.c_str(), "status:%d:%n", &state, &consumed);
    struct {
        int32_t state;
        wchar_t text[64];
    } status = {state, {}};
    std::string text = step.substr(size_t(consumed));
    // At most 63 characters are copied, so the zero unit in the last slot stays. Bytes are widened
    // as unsigned, so values above 127 do not go negative.
    for (size_t i = 0; i < text.size() && i < 63; ++i)
        status.text[i] = static_cast<unsigned char>(text[i]);
    int32_t result = g_callback(0x10005, &status);
    Line("status state=" + std::to_string(state) + " result=" + std::to_string(result));
}

void AskSize()
{
    // −7 in every field shows which ones the request wrote.
    RECT rect = {-7, -7, -7, -7};
    int32_t result = g_callback(0x10009, &rect);
    Line("size result=" + std::to_string(result) + " left=" + std::to_string(rect.left) +
         " top=" + std::to_string(rect.top) + " right=" + std::to_string(rect.right) +
         " bottom=" + std::to_string(rect.bottom));
}

void AskMask(bool show)
{
    int32_t result = g_callback(show ? 0x10007 : 0x10008, nullptr);
    // Counted after the call, so the line shows the mask windows the request left.
    std::vector<HWND> masks = Masks();
    Line(std::string(show ? "mask" : "unmask") + " result=" + std::to_string(result) +
         " count=" + std::to_string(masks.size()) +
         " window=" + Hex(masks.empty() ? 0 : reinterpret_cast<uintptr_t>(masks[0])));
}

void AskOther(uint32_t code, bool withData)
{
    uint8_t block[16];
    // Any write into the block makes untouched 0. With null no block is passed and it stays 1.
    std::memset(block, 0xCD, sizeof block);
    int32_t result = g_callback(code, withData ? block : nullptr);
    bool untouched = true;
    for (uint8_t byte : block)
        untouched = untouched && byte == 0xCD;
    Line("other code=" + Hex(code) + " result=" + std::to_string(result) +
         " untouched=" + std::to_string(untouched));
}

void RunStep(int index, const std::string& step)
{
    // The name is everything before the first colon. A step without one gets an empty argument.
    // Unknown names are skipped without a line.
    std::string name = step.substr(0, step.find(':'));
    std::string argument = step.find(':') == std::string::npos ? "" : step.substr(name.size() + 1);
    if (name == "move") {
        int x = 0, y = 0;
        std::sscanf(argument.c_str(), "%d,%d", &x, &y);
        SetWindowPos(g_host, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rect = {};
        GetWindowRect(g_host, &rect);
        Line("move left=" + std::to_string(rect.left) + " top=" + std::to_string(rect.top));
    } else if (name == "hide" || name == "show") {
        ShowWindow(g_host, name == "hide" ? SW_HIDE : SW_SHOWNA);
        Line(name + " visible=" + std::to_string(IsWindowVisible(g_host) != 0));
    } else if (name == "size") {
        AskSize();
    } else if (name == "status") {
        // Gets the whole step, since AskStatus parses from its status: prefix.
        AskStatus(step);
    } else if (name == "background") {
        // The step index names the pixel file, so two background steps write separate files.
        AskBackground(index, argument);
    } else if (name == "mask" || name == "unmask") {
        AskMask(name == "mask");
    } else if (name == "other" || name == "null") {
        // Base 0 accepts 0x hex as well as decimal.
        AskOther(static_cast<uint32_t>(std::strtoul(argument.c_str(), nullptr, 0)),
                 name == "other");
    }
}

void PROBE_REGISTER_CALL Idle(int32_t)
{
    // Does nothing until the start command has supplied the callback.
    if (g_ran || !g_callback)
        return;
    g_ran = true;
    std::vector<std::string> steps = ReadSteps();
    for (size_t i = 0; i < steps.size(); ++i)
        RunStep(int(i), steps[i]);
    // The bitmaps are ours: still valid after the requests, and deleted by us.
    for (const Made& made : g_bitmaps) {
        BITMAP bitmap = {};
        // Checked before deletion: a bitmap should still be valid after its request.
        bool valid = GetObjectW(made.bitmap, sizeof bitmap, &bitmap) == int(sizeof bitmap);
        bool deleted = DeleteObject(made.bitmap) != 0;
        Line("freed step=" + std::to_string(made.step) + " valid=" + std::to_string(valid) +
             " deleted=" + std::to_string(deleted));
    }
    Line("done");
    // Sent to the host window once every line is written.
    PostMessageW(g_host, WM_USER + 1, 0, 0);
}

}  // namespace

// Returns 1 for every code. At 0x2000d data points at the slot for the idle procedure, and Idle is
// stored there. At 0x20002 the host window and callback are kept for the steps.
extern "C" int32_t __stdcall Command(uint32_t code, void* data)
{
    if (code == 0x2000d)
        *static_cast<IdleFunc*>(data) = Idle;
    if (code == 0x20002) {
        auto* host = static_cast<Host*>(data);
        g_host = host->hostWindow;
        g_callback = host->callback;
    }
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    // Only the attach notification carries the handle BesideProbe needs.
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}
