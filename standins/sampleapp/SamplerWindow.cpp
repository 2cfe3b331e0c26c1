// The application's windows: owned by the host's main window, painted on the host's background.
#include "SamplerWindow.h"

#include <string>

#include "SamplerState.h"

namespace sampler {

namespace {

constexpr wchar_t WindowClass[] = L"SamplerWindow";
constexpr int DimButtonId = 1;
// Host request codes sent through CallHost, each with its own data here: the status record,
// nothing for the two mask requests, a RECT for the size request and a Background for the
// background request.
constexpr uint32_t RequestStatus = 0x10005;
constexpr uint32_t RequestShowMask = 0x10007;
constexpr uint32_t RequestHideMask = 0x10008;
constexpr uint32_t RequestWindowSize = 0x10009;
constexpr uint32_t RequestBackground = 0x10018;

// One slot per window, indexed by the number stored in the window's GWLP_USERDATA; asked is set by
// AskHost, so AskHostOnce skips later shows.
struct WindowState {
    HBITMAP background = nullptr;   // ours since the host handed it over
    RECT hostRect = {};
    bool asked = false;
};

WindowState g_windows[MaxWindows];
// Shared by all windows: whether the host's mask is shown. The Dim button and UndimOnMaskClick
// both flip it through ToggleMask.
bool g_dimmed = false;

void LogBitmap(LogLine& line, HBITMAP bitmap)
{
    DIBSECTION dib = {};
    // GetObjectW fills and returns the full size of a DIBSECTION only for a DIB section, so dib=1
    // marks one; a null bitmap logs zeros from the cleared struct.
    int size = bitmap ? GetObjectW(bitmap, sizeof dib, &dib) : 0;
    line.Ptr("bitmap", bitmap).Int("dib", size == sizeof dib ? 1 : 0)
        .Int("bpp", dib.dsBm.bmBitsPixel).Int("width", dib.dsBm.bmWidth)
        .Int("height", dib.dsBm.bmHeight);
}

void SetStatus(int32_t state, const wchar_t* text)
{
    // The status record sent with RequestStatus holds a state and a 64-character text; lstrcpynW
    // cuts longer text to 63 characters plus the terminator.
    struct {
        int32_t state;
        wchar_t text[64];
    } status = {state, {}};
    lstrcpynW(status.text, text, 64);
    CallHost(RequestStatus, &status);
}

void ToggleMask(HWND window)
{
    // The request is chosen from the state before the flip, and the button then names the next
    // action.
    CallHost(g_dimmed ? RequestHideMask : RequestShowMask, nullptr);
    g_dimmed = !g_dimmed;
    SetDlgItemTextW(window, DimButtonId, g_dimmed ? L"Undim" : L"Dim");
    // The mask's end hands activation to the host's window; ours takes it back, on top of it.
    if (!g_dimmed)
        SetActiveWindow(window);
}

void Paint(HWND window, uint32_t index)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const WindowState& state = g_windows[index];
    if (state.background) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, state.background);
        // Copies the bitmap's top-left part onto the whole client area.
        BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    }
    // Until AskHost has run, hostRect is still zero and the text reads "0 x 0".
    std::wstring text = L"Sampler window " + std::to_wstring(index + 1) + L" on a host of " +
                        std::to_wstring(state.hostRect.right) + L" x " +
                        std::to_wstring(state.hostRect.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutW(dc, 16, 16, text.c_str(), static_cast<int>(text.size()));
    EndPaint(window, &paint);
}

uint32_t IndexOf(HWND window)
{
    // GWLP_USERDATA starts at 0, so messages that arrive before CreateAppWindows stores the index
    // are handled as window 1's.
    return static_cast<uint32_t>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void AskHostOnce(HWND window)
{
    uint32_t index = IndexOf(window);
    if (g_windows[index].asked)
        return;
    AskHost(index);
    // FALSE skips erasing; Paint covers the whole client area anyway.
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        if (wParam)
            AskHostOnce(window);
        break;
    case WM_WINDOWPOSCHANGED:   // SetWindowPos shows without WM_SHOWWINDOW
        if (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)
            AskHostOnce(window);
        break;
    case WM_PAINT:
        Paint(window, IndexOf(window));
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased leaves all drawing to WM_PAINT, which fills every
        // pixel.
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == DimButtonId && HIWORD(wParam) == BN_CLICKED) {
            ToggleMask(window);
            return 0;
        }
        break;
    case WM_DESTROY: {
        WindowState& state = g_windows[IndexOf(window)];
        if (state.background)
            DeleteObject(state.background);
        state.background = nullptr;
        break;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CreateDimButton(HWND window, int windowHeight)
{
    // Placed 16 px in from the left and 16 px above the bottom edge: for a height of 400, the 28
    // px button spans y 356 to 384.
    CreateWindowExW(0, L"BUTTON", L"Dim", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 16,
                    windowHeight - 44, 96, 28, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(DimButtonId)), State().module,
                    nullptr);
}

void RegisterWindowClass()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = State().module;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // IDC_ARROW
    windowClass.lpszClassName = WindowClass;
    // The result is not checked; registering the same class a second time fails and leaves the
    // first registration in place.
    RegisterClassW(&windowClass);
}

}  // namespace

bool UndimOnMaskClick(const MSG& msg)
{
    // Acts only while dimmed, on a left-button release, and only when window 1 exists.
    if (!g_dimmed || msg.message != WM_LBUTTONUP || !State().items[0].handle)
        return false;
    wchar_t name[32] = {};
    GetClassNameW(msg.hwnd, name, 32);
    // The class name must match exactly; GetClassNameW cuts it to 31 characters first.
    if (lstrcmpW(name, L"TMaskForm") != 0)
        return false;
    ToggleMask(State().items[0].handle);
    return true;
}

int32_t CallHost(uint32_t code, void* data)
{
    HostState& state = State();
    // Without a callback, the request is skipped, returns 0 and is not logged.
    if (!state.callback)
        return 0;
    int32_t result = state.callback(code, data);
    // Logged after the call, so the RECT and bitmap shown are what the host wrote back. data must
    // be a RECT for the size request and a Background for the background request.
    LogLine line("callback");
    line.Hex("code", code).Int("result", result);
    if (code == RequestWindowSize) {
        const RECT& rect = *static_cast<RECT*>(data);
        line.Int("left", rect.left).Int("top", rect.top).Int("right", rect.right)
            .Int("bottom", rect.bottom);
    } else if (code == RequestBackground) {
        LogBitmap(line, static_cast<Background*>(data)->bitmap);
    }
    line.Write();
    return result;
}

void CreateAppWindows(HWND hostWindow)
{
    const Plan& plan = GetPlan();
    HostState& state = State();
    RegisterWindowClass();
    // The windows are created without WS_VISIBLE, so none is shown until the host shows it; only
    // window 1 gets the Dim button.
    for (uint32_t i = 0; i < plan.windowCount; ++i) {
        // Owned popups, not children: the host moves them in screen coordinates together with
        // its own top-level window.
        HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, L"Sampler",
                                      WS_POPUP | WS_CLIPCHILDREN, 0, 0, plan.width[i],
                                      plan.height[i], hostWindow, nullptr, state.module, nullptr);
        // The index is stored for IndexOf, which WindowProc uses to find the window's slot.
        SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(i));
        if (i == 0)
            CreateDimButton(window, plan.height[i]);
        state.items[i] = Window{0, window, plan.width[i], plan.height[i], 0};
    }
    // The list points at State().items, which lives for the whole process.
    state.windows = WindowList{plan.windowCount, state.items};
}

void AskHost(uint32_t index)
{
    WindowState& window = g_windows[index];
    // Set first, so a later show finds the window already asked even when the plan called AskHost
    // early.
    window.asked = true;
    CallHost(RequestWindowSize, &window.hostRect);
    const Plan& plan = GetPlan();
    // The background is requested at the planned window size. If the host leaves the bitmap null,
    // Paint fills the window with dark gray.
    Background background = {plan.width[index], plan.height[index], nullptr};
    CallHost(RequestBackground, &background);
    // The previous bitmap is freed before the new one takes its place, so repeated asks do not
    // pile up bitmaps.
    if (window.background)
        DeleteObject(window.background);
    window.background = background.bitmap;
    // The status label stands at x 150 on the information line, and the title "Far-Lane!" from
    // x 90 reaches about x 158: the leading spaces keep the two texts apart.
    if (index == 0)
        SetStatus(1, L"    Sampler ready");
}

}  // namespace sampler
