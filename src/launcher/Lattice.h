// The application manager: the hosted applications by AppID, the current one, its start, its
// windows inside the main window, and the idle time and messages it is given.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/Apploader.h"
#include "launcher/HostProtocol.h"
#include "vcl/Types.h"

class TApplication;
class TObject;

// The library calls the host with whatever stack alignment its compiler keeps (4 bytes on i386).
#if defined(__i386__)
#define HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define HOST_ENTRY
#endif

class Lattice {
public:
    // Made on the first call, never freed.
    static Lattice* Instance();

    // Keeps the application object, takes the main window's AppID as current, loads the hosted
    // library (with its load commands) and enables every record.
    void Initialize(TApplication* application);

    // Starts the application on its first show, makes it current (also when it is not
    // registered), places and shows its windows, focuses the first, and sets the title.
    void ShowApp(uint32_t appId);
    void SelectApp(uint32_t appId);
    void StartAP_ByDllCommand(_AppData* data);
    void StopAP_ByDllCommand(_AppData* data);
    void HideApp(uint32_t appId);
    // Re-places the current application's windows; the second always beside the first.
    void MoveApp();
    void EnableApp(bool enable);
    void RestoreApp(uint32_t appId);
    void MinimizeApp();
    void CloseApp(uint32_t appId);
    void UpdateTitle();

    // Where the current application's first window goes, in screen coordinates; (-1, -1)
    // when the application is not registered or has no windows.
    TPoint GetAppPos();
    // Where a window of this size sits in the main window, in screen coordinates.
    TPoint CalcAppPos(int32_t width, int32_t height);
    HWND GetHostWindow();
    // Every window of the application's list (the dragging moves them all), read under the
    // guard; none when it is not registered.
    std::vector<AppWindow> ReadAppWindows(uint32_t appId);
    AppMap& GetApps() { return m_apps; }
    uint32_t GetCurrentAppID() const { return m_currentAppId; }

    // The text in the system's ANSI code page; missing characters become its default one.
    static std::string WideToAnsi(const std::wstring& text);

    // The application object's idle and message events, fanned out to every enabled record.
    void OnIdle(TObject* sender, bool& done);
    void OnMessage(MSG& msg, bool& handled);

    // The host callback the library receives with the start command: the status message, the
    // mask on and off, the main window's size and background bitmaps. Every request is
    // answered 1, also one it cannot serve; nothing is thrown back into the library.
    static HOST_ENTRY int32_t __stdcall ReceiveData(uint32_t code, void* data);

    // State 1 shows the information line, 0 hides it; both put the text (ANSI code page) into
    // the status label, placed by the current application's name. Without a registered
    // current application nothing happens.
    void UpdateStatus(int32_t state, const std::string& text);
    // Lays a new mask over the main window (when it is visible), or takes it away.
    void ShowMask(bool show);
    // A new 24-bit bitmap of this size: the main window's background under a window
    // of this size where the launcher places it, with the side-image strip over its top-left
    // corner when it is at most 800 wide. The caller owns it. Null for a size below 1 or
    // above MaxBackgroundSide.
    HBITMAP GetBackground(int32_t width, int32_t height);
    static constexpr int32_t MaxBackgroundSide = 4096;

    // The main window begins to be destroyed: from now on every request is answered 1 and does
    // nothing (a background request gets a null bitmap). The library may still call, e.g. from
    // its windows' WM_DESTROY, when the window's controls and GDI+ are already gone.
    void MainWindowDestroying() { m_mainWindowDestroying = true; }

private:
    Lattice() = default;
    ~Lattice() = default;

    _AppData* Find(uint32_t appId) const;   // null when not registered
    _AppData* Current() const { return Find(m_currentAppId); }

    AppMap m_apps;
    uint32_t m_currentAppId = 0;
    bool m_mainWindowDestroying = false;
};
