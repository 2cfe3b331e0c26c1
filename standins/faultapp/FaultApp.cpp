// A hosted library that misbehaves on request, for the launcher's fault tests. Its plan is
// "FaultApp.ini" beside it, section [FaultApp]:
//   Fault=idle|hook|minimize|load   where it raises an OS exception (default: nowhere)
//   Kind=custom|write               RaiseException 0xE0001234 (non-continuable), or a write to
//                                   address 0x10
//   LoadCode=0x20006                the load command that raises (Fault=load)
//   DestroyRequests=1               its window asks for status, background and size in its
//                                   WM_DESTROY
//   NullItems=1                     the window list it hands back has Count 1 and no items
//   Drag=1                          drags the host's background by (30, 20) at its first idle
// It logs to "FaultLog.txt" beside it, one "event key=value ..." line each. At its first idle
// call it starts its plan (and a 50 ms timer of its own, so that the host's loop keeps going
// idle); at the first idle call after it raised, or at once without a fault, it asks the host
// to close (WM_USER+1).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#if defined(__i386__)
#define FAULT_REGISTER_CALL __attribute__((regparm(3)))
#else
#define FAULT_REGISTER_CALL
#endif

extern "C" int32_t __stdcall Command(uint32_t code, void* data);

namespace {

using Callback = int32_t(__stdcall*)(uint32_t code, void* data);
typedef void(FAULT_REGISTER_CALL* IdleFunc)(int32_t zero);
typedef void(FAULT_REGISTER_CALL* HookFunc)(void* self, MSG* msg, unsigned char* handled);

struct Hook {
    HookFunc code;
    void* data;
};

struct Host {
    void* application;
    HWND hostWindow;
    Callback callback;
    void* windows;
};

struct Item {
    uint32_t reserved0;
    HWND handle;
    int32_t width;
    int32_t height;
    uint32_t reserved16;
};

struct List {
    uint32_t count;
    Item* items;
};

constexpr UINT HookTrigger = WM_APP + 5;   // the message the hook raises on
constexpr DWORD CustomCode = 0xE0001234;

struct Plan {
    std::wstring fault;
    bool write = false;
    uint32_t loadCode = 0x20006;
    bool destroyRequests = false;
    bool nullItems = false;
    bool drag = false;
};

HMODULE g_module = nullptr;
Plan g_plan;
HWND g_host = nullptr;
Callback g_callback = nullptr;
HWND g_window = nullptr;
Item g_item = {};
List g_list = {};
int g_idleCalls = 0;
bool g_started = false;
bool g_raised = false;
bool g_closing = false;
int* volatile g_address0x10 = reinterpret_cast<int*>(uintptr_t(0x10));

std::wstring BesideLibrary(const wchar_t* name)
{
    wchar_t path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH * 4);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

void Log(const std::string& line)
{
    std::string text = line + "\r\n";
    HANDLE file = CreateFileW(BesideLibrary(L"FaultLog.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Hex(uintptr_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void ReadPlan()
{
    std::wstring file = BesideLibrary(L"FaultApp.ini");
    wchar_t text[64] = {};
    GetPrivateProfileStringW(L"FaultApp", L"Fault", L"", text, 64, file.c_str());
    g_plan.fault = text;
    GetPrivateProfileStringW(L"FaultApp", L"Kind", L"custom", text, 64, file.c_str());
    g_plan.write = std::wcscmp(text, L"write") == 0;
    GetPrivateProfileStringW(L"FaultApp", L"LoadCode", L"0x20006", text, 64, file.c_str());
    g_plan.loadCode = static_cast<uint32_t>(std::wcstoul(text, nullptr, 0));
    g_plan.destroyRequests = GetPrivateProfileIntW(L"FaultApp", L"DestroyRequests", 0,
                                                   file.c_str()) != 0;
    g_plan.nullItems = GetPrivateProfileIntW(L"FaultApp", L"NullItems", 0, file.c_str()) != 0;
    g_plan.drag = GetPrivateProfileIntW(L"FaultApp", L"Drag", 0, file.c_str()) != 0;
}

// Does not come back: the host abandons this frame.
void Raise(const char* where)
{
    g_raised = true;
    Log(std::string("raise at=") + where);
    if (g_plan.write)
        *g_address0x10 = 1;
    else
        RaiseException(CustomCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    Log("raise returned");
}

// The three requests of a window that goes while the host closes.
void AskOnDestroy()
{
    struct {
        int32_t state;
        wchar_t text[8];
    } status = {1, L"bye"};
    int32_t statusResult = g_callback(0x10005, &status);
    struct {
        int32_t width;
        int32_t height;
        HBITMAP bitmap;
    } background = {600, 400, reinterpret_cast<HBITMAP>(uintptr_t(0xBADBAD))};
    int32_t backgroundResult = g_callback(0x10018, &background);
    RECT rect = {-7, -7, -7, -7};
    int32_t sizeResult = g_callback(0x10009, &rect);
    Log("destroy status=" + std::to_string(statusResult) +
        " background=" + std::to_string(backgroundResult) +
        " bitmap=" + Hex(reinterpret_cast<uintptr_t>(background.bitmap)) +
        " size=" + std::to_string(sizeResult) + " rect=" + std::to_string(rect.left) + "," +
        std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
        std::to_string(rect.bottom));
    if (background.bitmap && background.bitmap != reinterpret_cast<HBITMAP>(uintptr_t(0xBADBAD)))
        DeleteObject(background.bitmap);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && g_plan.destroyRequests && g_callback)
        AskOnDestroy();
    return DefWindowProcW(window, message, wParam, lParam);
}

void CreateAppWindow(HWND host)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = g_module;
    windowClass.lpszClassName = L"FaultAppWindow";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&windowClass);
    g_window = CreateWindowExW(0, L"FaultAppWindow", L"FaultApp", WS_POPUP, 0, 0, 600, 400,
                               host, nullptr, g_module, nullptr);
    g_item = {0, g_window, 600, 400, 0};
    g_list = {1, g_plan.nullItems ? nullptr : &g_item};
}

// A press on the host's minimise button (at (955, 5), 28 by 18, in its client area), through
// the host's queue.
void ClickMinimise()
{
    POINT inside = {960, 10};
    HWND button = ChildWindowFromPointEx(g_host, inside, CWP_SKIPINVISIBLE);
    Log("click button=" + Hex(reinterpret_cast<uintptr_t>(button)) +
        " host=" + std::to_string(button == g_host));
    PostMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

void DragHost()
{
    RECT before = {}, after = {};
    GetWindowRect(g_host, &before);
    SendMessageW(g_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
    SendMessageW(g_host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(530, 320));
    SendMessageW(g_host, WM_LBUTTONUP, 0, MAKELPARAM(530, 320));
    GetWindowRect(g_host, &after);
    Log("drag dx=" + std::to_string(after.left - before.left) +
        " dy=" + std::to_string(after.top - before.top));
}

void StartPlan()
{
    SetTimer(g_window, 1, 50, nullptr);
    if (g_plan.drag)
        DragHost();
    if (g_plan.fault == L"idle")
        Raise("idle");
    else if (g_plan.fault == L"hook")
        PostMessageW(g_host, HookTrigger, 0, 0);
    else if (g_plan.fault == L"minimize")
        ClickMinimise();
}

void FAULT_REGISTER_CALL Idle(int32_t)
{
    ++g_idleCalls;
    if (g_idleCalls <= 20 || g_closing)
        Log("idle n=" + std::to_string(g_idleCalls) + " raised=" + std::to_string(g_raised));
    if (!g_started) {
        g_started = true;
        StartPlan();
        if (!g_plan.fault.empty())
            return;
    }
    if (g_closing || (!g_plan.fault.empty() && !g_raised))
        return;
    g_closing = true;
    Log("close windowVisible=" + std::to_string(IsWindowVisible(g_window) != 0));
    PostMessageW(g_host, WM_USER + 1, 0, 0);
}

void FAULT_REGISTER_CALL HookMessage(void*, MSG* msg, unsigned char*)
{
    if (msg->message == HookTrigger && g_plan.fault == L"hook")
        Raise("hook");
}

}  // namespace

extern "C" int32_t __stdcall Command(uint32_t code, void* data)
{
    Log("command code=" + Hex(code));
    if (g_plan.fault == L"load" && code == g_plan.loadCode)
        Raise("load");
    if (g_plan.fault == L"minimize" && code == 0x20016)
        Raise("minimize");
    switch (code) {
    case 0x2000d:
        *static_cast<IdleFunc*>(data) = Idle;
        break;
    case 0x20009:
        if (Hook* hook = *static_cast<Hook**>(data)) {
            hook->code = HookMessage;
            hook->data = &g_list;
        }
        break;
    case 0x20002: {
        auto* host = static_cast<Host*>(data);
        g_host = host->hostWindow;
        g_callback = host->callback;
        CreateAppWindow(g_host);
        host->windows = &g_list;
        break;
    }
    default: break;
    }
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
        ReadPlan();
    }
    return TRUE;
}
