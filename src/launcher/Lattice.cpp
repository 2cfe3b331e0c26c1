// The application manager: start, placement, show and hide, minimise, restore and close of the
// hosted application, and the idle and message fan-out.
#include "launcher/Lattice.h"

#include <memory>
#include <optional>
#include <vector>

#include "launcher/GuardedCall.h"
#include "launcher/MainForm.h"
#include "launcher/Trace.h"
#include "vcl/TApplication.h"

namespace {

// The launcher's application object, handed to the library with the start command.
TApplication* g_application = nullptr;

// The library's window list, copied under the guard, at most limit windows. A list with a
// count but no items counts as no windows; one whose count runs past its items gives the
// windows read before the fault, which is shown.
std::vector<AppWindow> ReadWindows(const _AppData* data, uint32_t limit)
{
    std::vector<AppWindow> windows;
    const AppWindows* list = data ? data->Windows : nullptr;
    uint32_t count = 0;
    const AppWindow* items = nullptr;
    if (!list || !CallLibrary([list, &count, &items]() noexcept {
            count = list->Count;
            items = list->Items;
        }))
        return windows;
    for (uint32_t i = 0; items && i < count && i < limit; ++i) {
        AppWindow window{};
        if (!CallLibrary([&window, items, i]() noexcept { window = items[i]; }))
            break;
        windows.push_back(window);
    }
    return windows;
}

// The first two windows of a record's list: placement, showing, hiding and enabling use no
// others.
struct FirstWindows {
    std::optional<AppWindow> first;
    std::optional<AppWindow> second;   // only when the list holds more than one
};

FirstWindows WindowsOf(const _AppData* data)
{
    std::vector<AppWindow> read = ReadWindows(data, 2);
    FirstWindows windows;
    if (read.size() > 0)
        windows.first = read[0];
    if (read.size() > 1)
        windows.second = read[1];
    return windows;
}

// Where the first window goes, the second beside it; (-1, -1) without windows.
TPoint PositionOf(Lattice& lattice, const FirstWindows& windows)
{
    if (!windows.first)
        return TPoint(-1, -1);
    int32_t width = windows.first->Width;
    if (windows.second)
        width += windows.second->Width;
    return lattice.CalcAppPos(width, windows.first->Height);
}

// The library's answer means nothing to the launcher; after a fault inside the library (shown
// in the exception box) the caller goes on as after any answer.
void Send(const _AppData* data, uint32_t code, void* argument)
{
    AppCommandFunc command = data->Command;
    CallLibrary([command, code, argument]() noexcept { command(code, argument); });
}

void PlaceAndShow(const AppWindow& window, int x, int y)
{
    SetWindowPos(window.Handle, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

}  // namespace

Lattice* Lattice::Instance()
{
    static Lattice* instance = new Lattice();
    return instance;
}

_AppData* Lattice::Find(uint32_t appId) const
{
    if (appId == 0)
        return nullptr;   // 0 stands for no application
    auto found = m_apps.find(appId);
    return found == m_apps.end() ? nullptr : found->second;
}

void Lattice::Initialize(TApplication* application)
{
    Trace("Lattice::Initialize");
    g_application = application;
    m_mainWindowDestroying = false;   // a new main window (the tests make several)
    m_currentAppId = static_cast<uint32_t>(MainForm->GetAppID());
    LoadMainApp(m_apps);
    for (auto& [appId, data] : m_apps)
        data->Enabled = 1;
}

void Lattice::SelectApp(uint32_t appId)
{
    _AppData* data = Find(appId);
    if (!data)
        return;
    m_currentAppId = appId;
    if (data->Started != 1)
        StartAP_ByDllCommand(data);
}

void Lattice::StartAP_ByDllCommand(_AppData* data)
{
    Trace("Lattice::StartAP_ByDllCommand");
    Send(data, CommandIdleProc, &data->IdleProc);
    Send(data, CommandMessageHook, &data->MessageHook);
    auto host = std::make_unique<HostInfo>(
        HostInfo{g_application, GetHostWindow(), &Lattice::ReceiveData, nullptr});
    Send(data, CommandStart, host.get());
    data->Windows = host->Windows;
    data->Started = 1;
}

void Lattice::StopAP_ByDllCommand(_AppData* data)
{
    // The stop always names the current application, whichever record it goes to.
    auto stop = std::make_unique<StopInfo>(StopInfo{m_currentAppId, 0, 0});
    Send(data, CommandStop, stop.get());
}

void Lattice::ShowApp(uint32_t appId)
{
    SelectApp(appId);
    m_currentAppId = appId;
    _AppData* data = Current();
    if (!data)
        return;
    FirstWindows windows = WindowsOf(data);   // read once: a broken list shows one box
    TPoint position = PositionOf(*this, windows);
    if (windows.first) {
        PlaceAndShow(*windows.first, position.X, position.Y);
        if (data->LayoutMode == 0 && windows.second)
            PlaceAndShow(*windows.second, position.X + windows.first->Width, position.Y);
        // Focused last: showing the second window activates it and would take the focus.
        SetFocus(windows.first->Handle);
    }
    UpdateTitle();
}

TPoint Lattice::GetAppPos()
{
    return PositionOf(*this, WindowsOf(Current()));
}

TPoint Lattice::CalcAppPos(int32_t width, int32_t height)
{
    return TPoint(MainForm->GetChildLeft(width), MainForm->GetChildTop(height));
}

void Lattice::MoveApp()
{
    FirstWindows windows = WindowsOf(Current());
    if (!windows.first)
        return;
    TPoint position = PositionOf(*this, windows);
    PlaceAndShow(*windows.first, position.X, position.Y);
    if (windows.second)
        PlaceAndShow(*windows.second, position.X + windows.first->Width, position.Y);
}

void Lattice::EnableApp(bool enable)
{
    FirstWindows windows = WindowsOf(Current());
    if (windows.first)
        EnableWindow(windows.first->Handle, enable);
    if (windows.second)
        EnableWindow(windows.second->Handle, enable);
}

void Lattice::HideApp(uint32_t appId)
{
    FirstWindows windows = WindowsOf(Find(appId));
    if (windows.first)
        ShowWindow(windows.first->Handle, SW_HIDE);
    if (windows.second)
        ShowWindow(windows.second->Handle, SW_HIDE);
}

void Lattice::RestoreApp(uint32_t appId)
{
    Trace("Lattice::RestoreApp");
    if (appId != 0 && appId != m_currentAppId)
        HideApp(m_currentAppId);
    if (appId != 0)
        m_currentAppId = appId;
    ShowApp(m_currentAppId);
    EnableApp(true);
    if (_AppData* data = Current())
        Send(data, CommandRestore, nullptr);
}

void Lattice::MinimizeApp()
{
    if (_AppData* data = Current())
        Send(data, CommandMinimize, nullptr);
}

void Lattice::CloseApp(uint32_t appId)
{
    if (_AppData* data = Find(appId))
        StopAP_ByDllCommand(data);
}

void Lattice::UpdateTitle()
{
    _AppData* data = Current();
    std::string title = data ? WideToAnsi(data->Info->DisplayName) : std::string();
    MainForm->ShowTitle(title, 90, 9);
}

std::vector<AppWindow> Lattice::ReadAppWindows(uint32_t appId)
{
    return ReadWindows(Find(appId), UINT32_MAX);
}

HWND Lattice::GetHostWindow()
{
    return MainForm->GetHandle();
}

std::string Lattice::WideToAnsi(const std::wstring& text)
{
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

void Lattice::OnIdle(TObject*, bool&)
{
    // done stays as the application object set it, so each empty queue gives one idle call
    for (auto& [appId, data] : m_apps) {
        AppIdleFunc idle = data->IdleProc;
        if (idle && data->Enabled == 1)
            CallLibrary([idle]() noexcept { idle(0); });
    }
}

void Lattice::OnMessage(MSG& msg, bool& handled)
{
    // The libraries see a byte; any non-zero value they store counts as handled.
    unsigned char flag = handled ? 1 : 0;
    for (auto& [appId, data] : m_apps) {
        MessageHook* hook = data->MessageHook;
        if (!hook || reinterpret_cast<uintptr_t>(hook->Code) < MessageHookMinCode ||
            data->Enabled != 1)
            continue;
        // Every hook runs, also after one handled it or failed; a failed one leaves the flag as
        // it had set it so far.
        AppHookFunc code = hook->Code;
        void* self = hook->Data;
        MSG* message = &msg;
        unsigned char* handledFlag = &flag;
        CallLibrary([=]() noexcept { code(self, message, handledFlag); });
    }
    handled = flag != 0;
}
