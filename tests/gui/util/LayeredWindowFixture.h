// Support of the layered-window tests: a plain top-level window, and a window maker whose
// calls of UpdateLayeredWindow are recorded (and still reach the platform).
#pragma once

#include <windows.h>

#include <vector>

#include "gui/util/TPerPixelLayeredWindowMaker.h"

namespace layeredtest {

struct UpdateCall {
    HWND window = nullptr;
    POINT destination{};
    SIZE size{};
    POINT source{};
    COLORREF key = 0;
    BLENDFUNCTION blend{};
    DWORD flags = 0;
    HBITMAP selected = nullptr;   // the bitmap selected into the source DC during the call
    BOOL result = FALSE;          // what the platform answered
};

class WatchedMaker : public gs::TPerPixelLayeredWindowMaker {
public:
    WatchedMaker();
    bool WasBound() const { return m_bound; }
    void Unbind() { m_updateEntry = nullptr; }

private:
    bool m_bound = false;
};

// A visible, borderless top-level window of our own class at (x, y), size 40 by 30.
class PlainWindow {
public:
    PlainWindow(int x, int y, DWORD exStyle = 0);
    ~PlainWindow();
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND Get() const { return m_window; }
    LONG ExStyle() const { return GetWindowLongW(m_window, GWL_EXSTYLE); }
    RECT Bounds() const;
    // Paints what is pending and marks the whole window valid.
    void Validate();
    // Whether something asked for the window to be repainted since the last Validate.
    bool HasUpdateRegion() const;

private:
    HWND m_window = nullptr;
};

// Every call of a WatchedMaker since the last clear(), in order.
inline std::vector<UpdateCall>& RecordedCalls()
{
    static std::vector<UpdateCall> calls;
    return calls;
}

namespace detail {

inline gs::UpdateLayeredWindowEntry g_platformEntry = nullptr;

inline BOOL WINAPI RecordingEntry(HWND window, HDC windowDc, POINT* destination, SIZE* size,
                                  HDC sourceDc, POINT* source, COLORREF key, BLENDFUNCTION* blend,
                                  DWORD flags)
{
    UpdateCall call;
    call.window = window;
    call.destination = *destination;
    call.size = *size;
    call.source = *source;
    call.key = key;
    call.blend = *blend;
    call.flags = flags;
    call.selected = static_cast<HBITMAP>(GetCurrentObject(sourceDc, OBJ_BITMAP));
    call.result = g_platformEntry(window, windowDc, destination, size, sourceDc, source, key,
                                  blend, flags);
    RecordedCalls().push_back(call);
    return call.result;
}

inline const wchar_t* const WindowClass = L"LayeredTestWindow";

inline void RegisterWindowClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = WindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace detail

inline WatchedMaker::WatchedMaker()
{
    m_bound = m_updateEntry != nullptr;
    detail::g_platformEntry = m_updateEntry;
    m_updateEntry = &detail::RecordingEntry;
}

inline PlainWindow::PlainWindow(int x, int y, DWORD exStyle)
{
    detail::RegisterWindowClass();
    m_window = CreateWindowExW(exStyle | WS_EX_NOACTIVATE, detail::WindowClass, L"layered test",
                               WS_POPUP, x, y, 40, 30, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    Validate();
}

inline PlainWindow::~PlainWindow()
{
    DestroyWindow(m_window);
    detail::PumpMessages();
}

inline RECT PlainWindow::Bounds() const
{
    RECT bounds{};
    GetWindowRect(m_window, &bounds);
    return bounds;
}

inline void PlainWindow::Validate()
{
    detail::PumpMessages();
    UpdateWindow(m_window);
    RedrawWindow(m_window, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME);
}

inline bool PlainWindow::HasUpdateRegion() const
{
    return GetUpdateRect(m_window, nullptr, FALSE) != 0;
}

}  // namespace layeredtest
