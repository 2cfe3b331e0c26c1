// A stand-in host for the sample application: loads App\Sampler.dll beside it through the
// loader, sends the start commands the way the launcher does, serves the host requests, shows
// the first window, calls the idle function and the message hook, and stops the application.
// Everything it sees goes to the debugger as key=value lines.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "launcher/Apploader.h"
#include "launcher/ModulePaths.h"

namespace {

constexpr UINT ProbeMessage = WM_APP + 5;

// Set at load and read by ReceiveData and the helpers below; its memory leaves the unique_ptr in
// wWinMain and is never freed.
_AppData* g_data = nullptr;
// True only while Send's Command call runs, so each request line shows whether the library asked
// during a command or at another time, such as from the idle function.
bool g_inCommand = false;

// Each remainder is inserted at the front, giving the most significant digit first; the do-while
// makes zero print as "0x0". For 26: 26 % 16 = 10 gives 'a', then 1 gives '1', so "0x1a".
std::string Hex(uintptr_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + digits;
}

std::string Hex(const void* pointer)
{
    return Hex(reinterpret_cast<uintptr_t>(pointer));
}

void Line(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}

HBITMAP NewDib(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, with row 0 at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The bits pointer is required by the call but unused here; on failure the call returns null,
    // and that null is what the requester receives.
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

int32_t __stdcall ReceiveData(uint32_t code, void* data)
{
    // This reads g_data, so it needs g_data to be set before the first Send, as wWinMain does.
    std::string line = "request code=" + Hex(code) + " inCommand=" + std::to_string(g_inCommand) +
                       " Started=" + std::to_string(g_data->Started) +
                       " Windows=" + Hex(g_data->Windows);
    // The size answered matches the 1020 by 558 host window made in wWinMain.
    if (code == RequestWindowSize) {
        *static_cast<RECT*>(data) = RECT{0, 0, 1020, 558};
    } else if (code == RequestBackground) {
        auto* background = static_cast<BackgroundInfo*>(data);
        line += " width=" + std::to_string(background->Width) +
                " height=" + std::to_string(background->Height);
        // The new bitmap goes to the library; the probe never deletes it.
        background->Bitmap = NewDib(background->Width, background->Height);
    } else if (code == RequestStatus) {
        auto* status = static_cast<StatusInfo*>(data);
        char text[128] = {};
        // The length passed is one byte short of the zeroed buffer, so its last byte stays zero
        // and the text always ends.
        WideCharToMultiByte(CP_ACP, 0, status->Text, -1, text, sizeof text - 1, nullptr, nullptr);
        std::string word = text;
        std::replace(word.begin(), word.end(), ' ', '_');   // one word, for the key=value reader
        line += " state=" + std::to_string(status->State) + " text=" + word;
    }
    Line(line);
    // Every code gets 1, including codes this probe does not serve.
    return 1;
}

void Send(uint32_t code, void* data)
{
    g_inCommand = true;
    g_data->Command(code, data);
    g_inCommand = false;
}

void ReportWindows(HWND host)
{
    AppWindows* windows = g_data->Windows;
    // A null list is reported with count 0, and the loop checks for null as well.
    Line("windows list=" + Hex(windows) + " count=" + std::to_string(windows ? windows->Count : 0));
    for (uint32_t i = 0; windows && i < windows->Count; ++i) {
        const AppWindow& item = windows->Items[i];
        LONG style = GetWindowLongW(item.Handle, GWL_STYLE);
        Line("window index=" + std::to_string(i) + " width=" + std::to_string(item.Width) +
             " height=" + std::to_string(item.Height) +
             " owned=" + std::to_string(GetWindow(item.Handle, GW_OWNER) == host) +
             " popup=" + std::to_string((style & WS_POPUP) != 0) +
             " child=" + std::to_string((style & WS_CHILD) != 0) +
             " visible=" + std::to_string(IsWindowVisible(item.Handle) != 0));
    }
}

void PumpMessages()
{
    MSG msg;
    // Drains the queue without waiting, so the shown window's pending messages are handled before
    // its visibility is read.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CallHook(HWND host)
{
    MessageHook* hook = g_data->MessageHook;
    Line("hook Code=" + Hex(reinterpret_cast<void*>(hook->Code)) + " Data=" + Hex(hook->Data));
    // A Code value below MessageHookMinCode is not called.
    if (reinterpret_cast<uintptr_t>(hook->Code) < MessageHookMinCode)
        return;
    // Posting and then peeking with PM_REMOVE hands the hook a real queued MSG for the host, with
    // wParam 0x55, that is never dispatched.
    PostMessageW(host, ProbeMessage, 0x55, 0);
    MSG msg;
    if (!PeekMessageW(&msg, host, ProbeMessage, ProbeMessage, PM_REMOVE))
        return;
    unsigned char handled = 0;
    hook->Code(hook->Data, &msg, &handled);
    Line("hooked handled=" + std::to_string(handled));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    auto data = std::make_unique<_AppData>();
    if (!LoadAppDll(data, GetModuleDir() + L"App\\Sampler.dll")) {
        Line("load failed=1");
        return 1;
    }
    g_data = data.release();
    // Enabled is set before any command is sent.
    g_data->Enabled = 1;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"HostProbe";
    RegisterClassW(&windowClass);
    HWND host = CreateWindowExW(0, L"HostProbe", L"Host", WS_POPUP, 0, 0, 1020, 558, nullptr,
                                nullptr, instance, nullptr);

    // The idle and hook commands go before Start, each passing the address of the field the
    // library fills in.
    Send(CommandIdleProc, &g_data->IdleProc);
    Send(CommandMessageHook, &g_data->MessageHook);
    auto hostInfo = std::make_unique<HostInfo>(HostInfo{nullptr, host, ReceiveData, nullptr});
    Send(CommandStart, hostInfo.get());
    // Windows and Started are copied only after Start returns, so requests made during Start
    // report Started=0 and a null list.
    g_data->Windows = hostInfo->Windows;
    g_data->Started = 1;
    ReportWindows(host);

    if (g_data->Windows && g_data->Windows->Count > 0) {
        // Only the first listed window is raised and shown; SWP_NOSIZE keeps its size.
        SetWindowPos(g_data->Windows->Items[0].Handle, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
        PumpMessages();
        HWND first = g_data->Windows->Items[0].Handle;
        Line("shown visible=" + std::to_string(IsWindowVisible(first) != 0));
        // The first window's button lays the mask on and takes it off again.
        HWND button = FindWindowExW(first, nullptr, L"BUTTON", nullptr);
        // Two clicks, with the caption read after each one.
        for (int click = 0; button && click < 2; ++click) {
            SendMessageW(button, BM_CLICK, 0, 0);
            wchar_t caption[32] = {};
            GetWindowTextW(button, caption, 32);
            Line("clicked caption=" + std::string(caption, caption + wcslen(caption)));
        }
    }
    Line("idle IdleProc=" + Hex(reinterpret_cast<void*>(g_data->IdleProc)));
    if (g_data->IdleProc)
        g_data->IdleProc(0);
    CallHook(host);

    StopInfo stop = {static_cast<uint32_t>(g_data->Info->AppID), 0, 0};
    // Stop goes twice with the same StopInfo, so a repeated stop reaches the library too.
    Send(CommandStop, &stop);
    Send(CommandStop, &stop);
    Line("done");
    DestroyWindow(host);
    return 0;
}
