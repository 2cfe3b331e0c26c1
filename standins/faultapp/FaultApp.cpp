// A hosted library that misbehaves on request, for the launcher's fault tests. Its plan is
// "FaultApp.ini" beside it, section [FaultApp]:
//   Fault=idle|hook|minimize|load   where it raises an OS exception (default: nowhere)
//         window                    in its window procedure, for a message posted to it
//         sent                      in its window procedure, for a message that FaultSender.exe
//                                   (beside it) sends from another process
//         boxed                     in its idle function, having posted its window a message
//                                   that raises once more while the launcher's box is up
//         timer                     in its window procedure at every tick of its 50 ms timer,
//                                   for FaultFor milliseconds (0: for as long as it runs)
//         dialog                    in its idle function, having posted its window a message
//                                   that, while the launcher's box is up, opens a box of its
//                                   own (caption "FaultApp", Yes, No and Cancel) on which it
//                                   presses Key
//         modeless                  in the dialog procedure of a modeless dialog of its own, for
//                                   three messages posted to the dialog that the launcher's box
//                                   dispatches (the box comes from a raise in its idle function)
//         image                     in its window procedure, for three messages posted to its
//                                   window that the launcher's box dispatches: a box that reports
//                                   no exception, for a background request while the launcher
//                                   lacks its left side image
//         modal                     in the procedure of a modal dialog of its own (DialogBox, owned
//                                   by the host's main window, caption "FaultApp"), at the first
//                                   tick of its timer; at later ticks, while no box is up, it
//                                   presses Key on the dialog, which ends it with IDCANCEL on Esc
//                                   and IDOK on Enter (after three presses that did nothing it
//                                   ends it itself with IDABORT)
//         overflow                  a stack overflow in its idle function, at two idle calls
//         status                    none of its own: its window asks for a status whose text
//                                   has no terminator before an unreadable page
//         list                      none of its own: its window list has Count 0xFFFFFFFF and
//                                   two items before an unreadable page; it drags the host's
//                                   background by (30, 20) with posted mouse messages
//   Kind=custom|write|changing      RaiseException 0xE0001234 (non-continuable), a write to
//                                   address 0x10, or RaiseException with a code one higher at
//                                   every raise (0xE0001234, 0xE0001235 ...)
//   LoadCode=0x20006                the load command that raises (Fault=load)
//   DestroyRequests=1               its window asks for status, background and size in its
//                                   WM_DESTROY
//   NullItems=1                     the window list it hands back has Count 1 and no items
//   Drag=1                          drags the host's background by (30, 20) at its first idle
//   FaultFor=10000                  how long the timer raises (Fault=timer)
//   Key=enter|escape                the key pressed on its own box (Fault=dialog); after three
//                                   presses that did nothing it answers the box No itself
//   Settle=7000                     once the plan ran its course, it closes the host only after
//                                   no box has been up for that long (a box still due comes first)
//   CloseButton=N                   once N boxes have come and gone, it clicks the host's close
//                                   button instead of asking the host to close
//   CopyHook=1                      a message-filter hook of its own on the thread, installed just
//                                   before it opens its own box (Fault=dialog, while the host's box
//                                   is up), hands the next hook a copy of each message (as the
//                                   system hands every hook a copy); the close line reports how
//                                   often the key message seen most often reached it
// It logs to "FaultLog.txt" beside it, one "event key=value ..." line each. At its first idle
// call it starts its plan (and a 50 ms timer of its own, so that the host's loop keeps going
// idle); at the first idle call after the plan has run its course, or at once without a fault,
// it asks the host for its size and then to close (WM_USER+1). At every tick of its timer it
// counts the boxes (dialogs but its own) its thread has, and the close line reports the most it
// saw. A hook of its own on the thread's window creation logs "box state=up" and "box state=gone"
// with the time (at=, milliseconds) when a box is made and destroyed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>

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

constexpr UINT HookTrigger = WM_APP + 5;     // the message the hook raises on
constexpr UINT RaiseTrigger = WM_APP + 6;    // the window procedure raises on it
constexpr UINT StatusTrigger = WM_APP + 7;   // the window procedure asks for a broken status
constexpr UINT DragDone = WM_APP + 8;        // comes after the posted drag
constexpr UINT DialogTrigger = WM_APP + 9;   // the window procedure opens its own box
constexpr UINT ModelessTrigger = WM_APP + 10;   // the modeless dialog's procedure raises on it
constexpr UINT ModalTrigger = WM_APP + 11;      // the window procedure opens its modal dialog
constexpr int BoxedRaises = 3;                  // raises of the modeless and image plans
constexpr UINT_PTR TickTimer = 1;
constexpr UINT_PTR KeyTimer = 2;
constexpr UINT_PTR ModalTimer = 3;
constexpr DWORD CustomCode = 0xE0001234;

struct Plan {
    std::wstring fault;
    bool write = false;
    bool changing = false;
    uint32_t loadCode = 0x20006;
    bool destroyRequests = false;
    bool nullItems = false;
    bool drag = false;
    DWORD faultFor = 0;
    UINT key = VK_RETURN;
    DWORD settle = 0;
    int closeButton = 0;
    bool copyHook = false;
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
bool g_done = false;       // the plan ran its course
bool g_closing = false;
int g_overflows = 0;
HANDLE g_sender = nullptr;
RECT g_hostBefore = {};
RECT g_windowBefore = {};
ULONGLONG g_planStart = 0;
ULONGLONG g_doneSeenAt = 0;    // when the idle function first found the plan done
ULONGLONG g_lastBoxSeen = 0;   // the last tick that found a box up
int g_maxBoxes = 0;
int g_boxesGone = 0;
bool g_makingModeless = false;
int g_raises = 0;
HWND g_modeless = nullptr;
HWND g_modal = nullptr;
std::map<std::tuple<HWND, UINT, WPARAM, LPARAM, DWORD>, int> g_keysFiltered;
bool g_clicked = false;
int g_presses = 0;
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
    g_plan.changing = std::wcscmp(text, L"changing") == 0;
    GetPrivateProfileStringW(L"FaultApp", L"LoadCode", L"0x20006", text, 64, file.c_str());
    g_plan.loadCode = static_cast<uint32_t>(std::wcstoul(text, nullptr, 0));
    g_plan.destroyRequests = GetPrivateProfileIntW(L"FaultApp", L"DestroyRequests", 0,
                                                   file.c_str()) != 0;
    g_plan.nullItems = GetPrivateProfileIntW(L"FaultApp", L"NullItems", 0, file.c_str()) != 0;
    g_plan.drag = GetPrivateProfileIntW(L"FaultApp", L"Drag", 0, file.c_str()) != 0;
    g_plan.faultFor = GetPrivateProfileIntW(L"FaultApp", L"FaultFor", 0, file.c_str());
    GetPrivateProfileStringW(L"FaultApp", L"Key", L"enter", text, 64, file.c_str());
    g_plan.key = std::wcscmp(text, L"escape") == 0 ? VK_ESCAPE : VK_RETURN;
    g_plan.settle = GetPrivateProfileIntW(L"FaultApp", L"Settle", 0, file.c_str());
    g_plan.closeButton = GetPrivateProfileIntW(L"FaultApp", L"CloseButton", 0, file.c_str());
    g_plan.copyHook = GetPrivateProfileIntW(L"FaultApp", L"CopyHook", 0, file.c_str()) != 0;
}

int BoxesUp();

// Does not come back: the host abandons this frame.
void Raise(const char* where)
{
    g_raised = true;
    const DWORD code = CustomCode + (g_plan.changing ? DWORD(g_raises) : 0);
    ++g_raises;
    Log(std::string("raise at=") + where + " code=" + Hex(code) +
        " boxes=" + std::to_string(BoxesUp()));
    if (g_plan.write)
        *g_address0x10 = 1;
    else
        RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    Log("returned from=raise");
}

bool IsDialog(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wcscmp(name, L"#32770") == 0;
}

BOOL CALLBACK CountDialog(HWND window, LPARAM count)
{
    if (IsDialog(window) && window != g_modeless && window != g_modal)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// The boxes (dialogs but its own modeless and modal ones) of this thread now.
int BoxesUp()
{
    int boxes = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountDialog, reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

// Another message-filter hook of the thread, which hands the next hook a copy of each message;
// it counts how often each key message reaches it.
LRESULT CALLBACK CopyingFilter(int code, WPARAM wParam, LPARAM lParam)
{
    MSG copy = *reinterpret_cast<MSG*>(lParam);
    if (copy.message >= WM_KEYFIRST && copy.message <= WM_KEYLAST)
        ++g_keysFiltered[{copy.hwnd, copy.message, copy.wParam, copy.lParam, copy.time}];
    return CallNextHookEx(nullptr, code, wParam, reinterpret_cast<LPARAM>(&copy));
}

int MostFiltered()
{
    int most = 0;
    for (const auto& [message, times] : g_keysFiltered)
        most = std::max(most, times);
    return most;
}

BOOL CALLBACK FindOwnBox(HWND window, LPARAM found)
{
    wchar_t caption[16] = {};
    GetWindowTextW(window, caption, 16);
    if (IsDialog(window) && std::wcscmp(caption, L"FaultApp") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Two pages, the second unreadable: the address where the readable part ends.
char* EndOfReadableMemory()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * system.dwPageSize,
                                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD previous = 0;
    VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &previous);
    return pages + system.dwPageSize;
}

// A status record whose text fills the rest of its page without a terminator.
void AskForBrokenStatus()
{
    char* end = EndOfReadableMemory();
    constexpr int Units = 16;
    char* record = end - 4 - 2 * Units;
    *reinterpret_cast<int32_t*>(record) = 1;
    auto* text = reinterpret_cast<wchar_t*>(record + 4);
    for (int i = 0; i < Units; ++i)
        text[i] = L'A';
    int32_t result = g_callback(0x10005, record);
    Log("status result=" + std::to_string(result) + " end=" + Hex(reinterpret_cast<uintptr_t>(end)));
    g_done = true;
}

// Count 0xFFFFFFFF: the two real items end where the memory does.
void MakeOverlongList()
{
    char* end = EndOfReadableMemory();
    Log("list end=" + Hex(reinterpret_cast<uintptr_t>(end)));
    auto* items = reinterpret_cast<Item*>(end - 2 * sizeof(Item));
    items[0] = g_item;
    HWND second = CreateWindowExW(0, L"FaultAppWindow", L"FaultApp 2", WS_POPUP, 0, 0, 100,
                                  400, g_host, nullptr, g_module, nullptr);
    items[1] = {0, second, 100, 400, 0};
    g_list = {0xFFFFFFFF, items};
}

// Mouse messages through the host's queue, as a real drag sends them.
void PostDrag()
{
    GetWindowRect(g_host, &g_hostBefore);
    GetWindowRect(g_window, &g_windowBefore);
    PostMessageW(g_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
    PostMessageW(g_host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(530, 320));
    PostMessageW(g_host, WM_LBUTTONUP, 0, MAKELPARAM(530, 320));
    PostMessageW(g_window, DragDone, 0, 0);
}

void LogDrag()
{
    RECT host = {}, window = {};
    GetWindowRect(g_host, &host);
    GetWindowRect(g_window, &window);
    Log("drag dx=" + std::to_string(host.left - g_hostBefore.left) +
        " dy=" + std::to_string(host.top - g_hostBefore.top) +
        " windowDx=" + std::to_string(window.left - g_windowBefore.left) +
        " windowDy=" + std::to_string(window.top - g_windowBefore.top));
}

// The sender sends RaiseTrigger to the window from its own process and ends.
void StartSender()
{
    std::wstring command = L"\"" + BesideLibrary(L"FaultSender.exe") + L"\" " +
                           std::to_wstring(reinterpret_cast<uintptr_t>(g_window)) + L" " +
                           std::to_wstring(RaiseTrigger);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        Log("sender started=0");
        g_done = true;
        return;
    }
    CloseHandle(process.hThread);
    g_sender = process.hProcess;
}

// Done once the sender ended; the host's thread must not wait for it (it serves the send).
void PollSender()
{
    if (!g_sender || WaitForSingleObject(g_sender, 0) != WAIT_OBJECT_0)
        return;
    DWORD code = 0;
    GetExitCodeProcess(g_sender, &code);
    CloseHandle(g_sender);
    g_sender = nullptr;
    Log("sender exit=" + std::to_string(code));
    g_done = true;
}

// Frames this large reach the end of the stack through the stack probe, which touches the guard
// page while the stack pointer is still a frame above it.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[16384];
    frame[0] = static_cast<char>(depth);
    return depth == -1 ? 0 : Recurse(depth + 1) + frame[0];   // never -1: no end but the stack's
}

void Overflow()
{
    ++g_overflows;
    Log("overflow n=" + std::to_string(g_overflows));
    g_done = g_overflows == 2;
    Recurse(0);
    Log("returned from=overflow");
}

// The host's answer to a request after everything, its main window's state and the boxes
// (dialogs) its thread still has; then the close request.
void Close()
{
    g_closing = true;
    RECT size = {-7, -7, -7, -7};
    g_callback(0x10009, &size);
    Log("close windowVisible=" + std::to_string(IsWindowVisible(g_window) != 0) +
        " hostEnabled=" + std::to_string(IsWindowEnabled(g_host) != 0) +
        " boxes=" + std::to_string(BoxesUp()) + " maxBoxes=" + std::to_string(g_maxBoxes) +
        " filterMost=" + std::to_string(MostFiltered()) +
        " size=" + std::to_string(size.left) + "," +
        std::to_string(size.top) + "," + std::to_string(size.right) + "," +
        std::to_string(size.bottom));
    PostMessageW(g_host, WM_USER + 1, 0, 0);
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

// A press on the host's button at inside (a point of its client area), through the host's
// queue: the minimise button lies at (955, 5), the close button at (990, 8).
void ClickHostButton(POINT inside)
{
    HWND button = ChildWindowFromPointEx(g_host, inside, CWP_SKIPINVISIBLE);
    Log("click button=" + Hex(reinterpret_cast<uintptr_t>(button)) +
        " host=" + std::to_string(button == g_host) +
        " hostEnabled=" + std::to_string(IsWindowEnabled(g_host) != 0) +
        " boxes=" + std::to_string(BoxesUp()));
    PostMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Every tick: the boxes up now; the timer plan's fault; the close button once boxes came and went.
void Tick()
{
    const int boxes = BoxesUp();
    const ULONGLONG now = GetTickCount64();
    if (boxes > g_maxBoxes)
        g_maxBoxes = boxes;
    if (boxes > 0)
        g_lastBoxSeen = now;
    if (g_plan.closeButton && g_boxesGone >= g_plan.closeButton && boxes == 0 && !g_clicked) {
        g_clicked = true;
        ClickHostButton({995, 12});
    }
    if (g_plan.fault != L"timer" || g_done)
        return;
    if (g_plan.faultFor == 0 || GetTickCount64() - g_planStart < g_plan.faultFor)
        Raise("timer");
    g_done = true;
}

// Every box (a top-level dialog but its own modeless one) as it is made and destroyed, however
// briefly it is up.
LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto window = reinterpret_cast<HWND>(wParam);
    const LONG_PTR style = code == HCBT_CREATEWND
        ? LONG_PTR(reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->style)
        : GetWindowLongPtrW(window, GWL_STYLE);
    if ((code == HCBT_CREATEWND || code == HCBT_DESTROYWND) && !g_makingModeless &&
        window != g_modeless && !(style & WS_CHILD) && IsDialog(window)) {
        const bool made = code == HCBT_CREATEWND;
        Log(std::string("box state=") + (made ? "up" : "gone") +
            " at=" + std::to_string(GetTickCount64()));
        if (!made)
            ++g_boxesGone;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The library's own box, answered by the key its plan names (posted to the box's focus, as a
// key press comes); three presses that changed nothing, and it answers No itself.
void OpenOwnBox()
{
    if (g_plan.copyHook)
        SetWindowsHookExW(WH_MSGFILTER, CopyingFilter, nullptr, GetCurrentThreadId());
    SetTimer(g_window, KeyTimer, 100, nullptr);
    int result = MessageBoxW(g_window, L"Go on?", L"FaultApp", MB_YESNOCANCEL);
    KillTimer(g_window, KeyTimer);
    Log("dialog result=" + std::to_string(result) + " presses=" + std::to_string(g_presses));
    g_done = true;
}

// The plan's key pressed on dialog, posted to its focus as a key press comes; false, and no
// press, once three presses changed nothing.
bool PressKey(HWND dialog)
{
    if (g_presses == 3)
        return false;
    ++g_presses;
    HWND focus = GetFocus();
    HWND target = focus && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
    const LPARAM scan = LPARAM(MapVirtualKeyW(g_plan.key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(target, WM_KEYDOWN, g_plan.key, scan | 1);
    PostMessageW(target, WM_KEYUP, g_plan.key, scan | 1 | (LPARAM(3) << 30));
    return true;
}

void PressKeyOnOwnBox()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOwnBox, reinterpret_cast<LPARAM>(&box));
    if (box && !PressKey(box))
        PostMessageW(box, WM_COMMAND, IDNO, 0);
}

INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        g_modal = dialog;
        SetTimer(dialog, ModalTimer, 100, nullptr);
        return TRUE;
    case WM_TIMER:
        if (!g_raised)
            Raise("modal");   // once; it does not come back
        if (BoxesUp() == 0 && !PressKey(dialog)) {
            // Its loop is gone when the keys do nothing: ended here, DialogBox never returns.
            Log("modal ended=itself");
            EndDialog(dialog, IDABORT);
            g_done = true;
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
            return FALSE;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

// A modal dialog of its own, owned by the host's main window, from a template in memory: a
// caption and no controls.
void OpenModalDialog()
{
    alignas(4) WORD words[24] = {};   // the template, then no menu, the dialog class, the title
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words);
    dialog->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog->cx = 150;
    dialog->cy = 60;
    std::memcpy(words + sizeof(DLGTEMPLATE) / sizeof(WORD) + 2, L"FaultApp", 9 * sizeof(WORD));
    INT_PTR result = DialogBoxIndirectParamW(g_module, dialog, g_host, ModalProc, 0);
    g_modal = nullptr;
    Log("modal result=" + std::to_string(result) + " presses=" + std::to_string(g_presses) +
        " hostEnabled=" + std::to_string(IsWindowEnabled(g_host) != 0));
    g_done = true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && g_plan.destroyRequests && g_callback)
        AskOnDestroy();
    if (message == RaiseTrigger) {
        Log(std::string("window message=raise inSend=") + std::to_string(InSendMessage() != 0));
        // the sent one is done when the sender ended, the image plan's after its request
        g_done = g_plan.fault != L"sent" && g_plan.fault != L"image";
        Raise("window");
    }
    if (message == StatusTrigger)
        AskForBrokenStatus();
    if (message == DragDone)
        g_done = true;
    if (message == DialogTrigger)
        OpenOwnBox();
    if (message == ModalTrigger)
        OpenModalDialog();
    if (message == WM_TIMER && wParam == TickTimer)
        Tick();
    if (message == WM_TIMER && wParam == KeyTimer)
        PressKeyOnOwnBox();
    return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR CALLBACK ModelessProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == ModelessTrigger) {
        g_done = g_raises == BoxedRaises;   // the idle function's raise came first
        Raise("modeless");
    }
    return FALSE;
}

// An invisible dialog of its own, made from a template in memory: no controls, no caption.
HWND CreateModelessDialog()
{
    alignas(4) WORD words[16] = {};   // the template, then no menu, the dialog class, no title
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words);
    dialog->style = WS_POPUP;
    dialog->cx = 100;
    dialog->cy = 50;
    g_makingModeless = true;
    HWND made = CreateDialogIndirectParamW(g_module, dialog, g_host, ModelessProc, 0);
    g_makingModeless = false;
    return made;
}

// A background request while the launcher has no left side image: its box comes up.
void RequestBackground()
{
    struct {
        int32_t width;
        int32_t height;
        HBITMAP bitmap;
    } background = {600, 400, nullptr};
    int32_t result = g_callback(0x10018, &background);
    Log("background result=" + std::to_string(result));
    if (background.bitmap)
        DeleteObject(background.bitmap);
    g_done = true;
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
    if (g_plan.fault == L"list")
        MakeOverlongList();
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
    g_planStart = GetTickCount64();
    SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());   // for the thread's life
    SetTimer(g_window, TickTimer, 50, nullptr);
    if (g_plan.drag)
        DragHost();
    const std::wstring& fault = g_plan.fault;
    if (fault == L"idle") {
        g_done = true;
        Raise("idle");
    } else if (fault == L"hook") {
        PostMessageW(g_host, HookTrigger, 0, 0);
    } else if (fault == L"minimize") {
        ClickHostButton({960, 10});
    } else if (fault == L"window") {
        PostMessageW(g_window, RaiseTrigger, 0, 0);
    } else if (fault == L"sent") {
        StartSender();
    } else if (fault == L"boxed") {
        PostMessageW(g_window, RaiseTrigger, 0, 0);   // dispatched by the box's loop
        Raise("idle");
    } else if (fault == L"dialog") {
        PostMessageW(g_window, DialogTrigger, 0, 0);   // dispatched by the box's loop
        Raise("idle");
    } else if (fault == L"modeless") {
        g_modeless = CreateModelessDialog();
        Log("modeless made=" + std::to_string(g_modeless != nullptr));
        for (int i = 0; i < BoxedRaises; ++i)
            PostMessageW(g_modeless, ModelessTrigger, 0, 0);   // dispatched by the box's loop
        Raise("idle");
    } else if (fault == L"image") {
        for (int i = 0; i < BoxedRaises; ++i)
            PostMessageW(g_window, RaiseTrigger, 0, 0);   // dispatched by the box's loop
        RequestBackground();
    } else if (fault == L"modal") {
        PostMessageW(g_window, ModalTrigger, 0, 0);
    } else if (fault == L"overflow") {
        Overflow();
    } else if (fault == L"status") {
        PostMessageW(g_window, StatusTrigger, 0, 0);
    } else if (fault == L"list") {
        PostDrag();
    }
}

// After its plan, until no box has been up for the time its plan names.
bool Settling()
{
    const ULONGLONG now = GetTickCount64();
    if (!g_doneSeenAt)
        g_doneSeenAt = now;
    return now - std::max(g_doneSeenAt, g_lastBoxSeen) < g_plan.settle;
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
    if (g_closing)
        return;
    PollSender();
    if (g_plan.fault == L"overflow" && !g_done) {
        Overflow();
        return;
    }
    if (!g_plan.fault.empty() && !g_done)
        return;
    if (Settling())
        return;
    if (g_plan.fault == L"list")
        LogDrag();
    Close();
}

void FAULT_REGISTER_CALL HookMessage(void*, MSG* msg, unsigned char*)
{
    if (msg->message == HookTrigger && g_plan.fault == L"hook") {
        g_done = true;
        Raise("hook");
    }
}

}  // namespace

extern "C" int32_t __stdcall Command(uint32_t code, void* data)
{
    Log("command code=" + Hex(code));
    if (g_plan.fault == L"load" && code == g_plan.loadCode)
        Raise("load");
    if (g_plan.fault == L"minimize" && code == 0x20016) {
        g_done = true;
        Raise("minimize");
    }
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
