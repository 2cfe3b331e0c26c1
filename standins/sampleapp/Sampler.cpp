// The sample hosted application: its entry Command, its idle function and its message hook.
#include <windows.h>

#include <cstring>

#include "SamplerProtocol.h"
#include "SamplerState.h"
#include "SamplerWindow.h"

using namespace sampler;

// Exported undecorated through Sampler.def.
extern "C" int32_t __stdcall Command(uint32_t code, void* data);

namespace {

constexpr uint32_t CommandStartupValue = 0x20015;
constexpr uint32_t CommandAppData = 0x20010;
constexpr uint32_t CommandBuffer20006 = 0x20006;
constexpr uint32_t CommandItemList = 0x20008;
constexpr uint32_t CommandBuffer2000b = 0x2000b;
constexpr uint32_t CommandIdleProc = 0x2000d;
constexpr uint32_t CommandMessageHook = 0x20009;
constexpr uint32_t CommandStart = 0x20002;
constexpr uint32_t CommandStop = 0x20003;

bool g_idleSeen = false;

void SAMPLER_REGISTER_CALL Idle(int32_t zero)
{
    if (g_idleSeen)
        return;   // once is enough: it comes every time the host's queue runs empty
    g_idleSeen = true;
    LogLine("idle").Int("zero", zero).Write();
}

void SAMPLER_REGISTER_CALL HookMessage(void* self, MSG* msg, unsigned char* handled)
{
    const Plan& plan = GetPlan();
    if (plan.hookLogMessage != 0 && msg->message == plan.hookLogMessage) {
        LogLine("hook").Int("self", self == &State() ? 1 : 0).Hex("message", msg->message)
            .Hex("wParam", msg->wParam).Int("handled", *handled).Write();
        if (plan.hookHandled != 0)
            *handled = static_cast<unsigned char>(plan.hookHandled);
        return;
    }
    if (UndimOnMaskClick(*msg)) {
        *handled = 1;
        return;
    }
    // Keyboard navigation inside our first window, which the host's loop would not do.
    HWND first = State().items[0].handle;
    if (first && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        (msg->hwnd == first || IsChild(first, msg->hwnd)) && IsDialogMessageW(first, msg))
        *handled = 1;
}

BOOL CALLBACK FindHostOfThisProcess(HWND window, LPARAM parameter)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (process != GetCurrentProcessId() || lstrcmpW(name, L"TMainForm") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
}

// The host's main window before it is handed over: the "TMainForm" window of this process.
HWND FindHostWindow()
{
    HWND found = nullptr;
    EnumWindows(FindHostOfThisProcess, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The host window as this library sees it at a command: shown, captioned, shaped, placed.
void AddHost(LogLine& line)
{
    HWND host = FindHostWindow();
    line.Ptr("host", host);
    if (!host)
        return;
    char caption[64] = {};
    GetWindowTextA(host, caption, sizeof caption);
    RECT rect = {};
    GetWindowRect(host, &rect);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    int shape = GetWindowRgn(host, region);
    DeleteObject(region);
    line.Int("hostVisible", IsWindowVisible(host) ? 1 : 0).Text("hostCaption", caption)
        .Int("hostShaped", shape != ERROR ? 1 : 0).Int("hostLeft", rect.left)
        .Int("hostTop", rect.top).Int("hostWidth", rect.right - rect.left)
        .Int("hostHeight", rect.bottom - rect.top);
}

// The restore request while the host is still being built; it must not act yet.
void RestoreDuringLoad()
{
    HWND host = FindHostWindow();
    if (host)
        SendMessageW(host, WM_USER + 3, 0x55, 0);
    LogLine line("restoreInLoad");
    AddHost(line);
    line.Write();
}

// The record's fields as this library sees them at every command after 0x20010.
void AddRecord(LogLine& line)
{
    const Record* record = State().record;
    if (!record)
        return;
    line.Int("LayoutMode", record->layoutMode).Int("StartupValue", record->startupValue)
        .Int("Started", record->started).Int("Enabled", record->enabled)
        .Ptr("Windows", record->windows).Ptr("Info", record->info)
        .Ptr("IdleProc", reinterpret_cast<void*>(record->idleProc))
        .Ptr("MessageHook", record->messageHook);
}

void OnAppData(LogLine& line, Record* record)
{
    line.Int("ownCommand", record->command == reinterpret_cast<void*>(&Command) ? 1 : 0)
        .Int("ownModule", record->module == State().module ? 1 : 0);
    record->layoutMode = GetPlan().layoutMode;
}

// A block handed over by the address of the field that holds it: logged, then written across.
void OnBlock(LogLine& line, void* field, size_t size)
{
    auto* block = *static_cast<uint32_t**>(field);
    line.Ptr("block", block).Int("first", block ? block[0] : -1);
    if (block)
        std::memset(block, 0xA5, size);
}

void OnItemList(LogLine& line, void* field)
{
    Items* list = *static_cast<Items**>(field);
    line.Ptr("list", list);
    if (!list)
        return;
    line.Int("Count", list->count).Ptr("Items", list->items);
    if (!list->items) {
        list->count = GetPlan().itemCount;
        return;
    }
    size_t bytes = static_cast<size_t>(list->count) * ItemSize;
    std::memset(list->items, 0x5A, bytes);
    line.Int("wrote", static_cast<long long>(bytes));
}

void OnIdleProc(LogLine& line, void* field)
{
    auto* idle = static_cast<IdleFunc*>(field);
    line.Ptr("value", reinterpret_cast<void*>(*idle));
    if (GetPlan().idle)
        *idle = Idle;
}

void OnMessageHook(LogLine& line, void* field)
{
    Hook* hook = *static_cast<Hook**>(field);
    line.Ptr("hook", hook);
    if (!hook)
        return;
    line.Ptr("Code", reinterpret_cast<void*>(hook->code)).Ptr("Data", hook->data);
    uintptr_t planned = GetPlan().hookCode;
    hook->code = planned ? reinterpret_cast<HookFunc>(planned) : HookMessage;
    hook->data = &State();
}

void OnStart(LogLine& line, Host* host)
{
    line.Ptr("Application", host->application).Ptr("HostWindow", host->hostWindow)
        .Ptr("Callback", reinterpret_cast<void*>(host->callback)).Ptr("HostWindows", host->windows);
    HostState& state = State();
    state.hostWindow = host->hostWindow;
    state.callback = host->callback;
    CreateAppWindows(host->hostWindow);
    const Plan& plan = GetPlan();
    if (plan.windowList)
        host->windows = &state.windows;   // static: the host reads it as long as it runs
    line.Int("windowCount", plan.windowList ? state.windows.count : -1);
}

void OnStop(LogLine& line, const Stop* stop)
{
    line.Int("AppID", stop->appId).Int("zero4", stop->zero4).Int("zero8", stop->zero8);
}

}  // namespace

extern "C" int32_t __stdcall Command(uint32_t code, void* data)
{
    LogLine line("command");
    line.Hex("code", code).Ptr("data", data);
    if (code == CommandAppData)
        State().record = static_cast<Record*>(data);   // logged as it arrives
    AddRecord(line);
    if (GetPlan().logHost)
        AddHost(line);
    switch (code) {
    case CommandStartupValue:
        line.Int("value", *static_cast<int32_t*>(data));
        *static_cast<int32_t*>(data) = GetPlan().startupValue;
        break;
    case CommandAppData:
        OnAppData(line, static_cast<Record*>(data));
        break;
    case CommandBuffer20006:
        OnBlock(line, data, Buffer20006Size);
        break;
    case CommandItemList:
        OnItemList(line, data);
        break;
    case CommandBuffer2000b:
        OnBlock(line, data, Buffer2000bSize);
        if (GetPlan().restoreInLoad)
            RestoreDuringLoad();
        break;
    case CommandIdleProc:
        OnIdleProc(line, data);
        break;
    case CommandMessageHook:
        OnMessageHook(line, data);
        break;
    case CommandStart:
        OnStart(line, static_cast<Host*>(data));
        break;
    case CommandStop:
        if (data)
            OnStop(line, static_cast<const Stop*>(data));
        break;
    }
    // Written before any host request of 0x20002, so the log keeps the order of the calls.
    line.Write();
    if (code == CommandStart && GetPlan().callbackIn20002)
        for (uint32_t i = 0; i < State().windows.count; ++i)
            AskHost(i);
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        State().module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
