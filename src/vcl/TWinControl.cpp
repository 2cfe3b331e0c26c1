// Window creation and the window procedure, child lists, mouse routing, painting, keys.
#include "vcl/TWinControl.h"

#include <algorithm>
#include <utility>

#include "vcl/Exception.h"
#include "vcl/MouseTracking.h"
#include "vcl/TApplication.h"
#include "vcl/UniqueHandle.h"

namespace {

// The control whose CreateWindowExW is running: its window's first messages come before
// CreateWindowExW returns, so the window procedure joins the two on the first of them.
thread_local TWinControl* t_creating = nullptr;

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// A class of the same name made by someone else would not reach our window procedure, so it
// is replaced, as the class library does.
void RegisterWindowClass(const TCreateParams& params, WNDPROC windowProc)
{
    HINSTANCE instance = ThisModule();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, params.WinClassName.c_str(), &existing)) {
        if (existing.lpfnWndProc == windowProc)
            return;
        UnregisterClassW(params.WinClassName.c_str(), instance);
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = params.WindowClassStyle;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = params.WinClassName.c_str();
    if (!RegisterClassExW(&windowClass))
        throw EOutOfResources(L"Cannot register the window class " + params.WinClassName);
}

// EndPaint on every way out of a paint.
class PaintScope {
public:
    explicit PaintScope(HWND window) : m_window(window) { m_dc = BeginPaint(window, &m_paint); }
    ~PaintScope() { EndPaint(m_window, &m_paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc = nullptr;
};

// The memory bitmap of the double-buffered paints, kept from one paint to the next: a new one
// is a full-size allocation whose first writes are dear. It grows when a larger client needs
// it; a paint that starts while another holds it gets a bitmap of its own.
class PaintBuffer {
public:
    PaintBuffer(int width, int height)
    {
        Shared& shared = TheShared();
        if (shared.busy) {
            m_own.Reset(CreateScreenBitmap(width, height));
            m_bitmap = m_own.Get();
            return;
        }
        if (!shared.bitmap || shared.width < width || shared.height < height) {
            shared.bitmap.Reset();   // the old one goes before the larger one is made
            shared.width = std::max(shared.width, width);
            shared.height = std::max(shared.height, height);
            shared.bitmap.Reset(CreateScreenBitmap(shared.width, shared.height));
            if (!shared.bitmap)
                shared.width = shared.height = 0;
        }
        m_bitmap = shared.bitmap.Get();
        m_holdsShared = m_bitmap != nullptr;
        shared.busy = m_holdsShared;
    }
    ~PaintBuffer()
    {
        if (m_holdsShared)
            TheShared().busy = false;
    }
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;
    HBITMAP Get() const { return m_bitmap; }

private:
    struct Shared {
        UniqueBitmap bitmap;
        int width = 0;
        int height = 0;
        bool busy = false;
    };
    static Shared& TheShared()
    {
        static Shared* shared = new Shared;   // made on first use, never freed
        return *shared;
    }
    static HBITMAP CreateScreenBitmap(int width, int height)
    {
        WindowDc screen(nullptr);
        return CreateCompatibleBitmap(screen.Get(), width, height);
    }

    HBITMAP m_bitmap = nullptr;
    UniqueBitmap m_own;
    bool m_holdsShared = false;
};

class SavedDc {
public:
    explicit SavedDc(HDC dc) : m_dc(dc), m_index(SaveDC(dc)) {}
    ~SavedDc() { if (m_index) RestoreDC(m_dc, m_index); }
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;

private:
    HDC m_dc;
    int m_index;
};

}  // namespace

LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!control && t_creating) {
        control = std::exchange(t_creating, nullptr);
        control->m_handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    }
    if (!control)
        return DefWindowProcW(window, msg, wParam, lParam);
    LRESULT result = control->MainWndProc(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {   // the window is gone: nothing may reach the control any more
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (control->m_handle == window)
            control->m_handle = nullptr;
    }
    return result;
}

TWinControl* FindControl(HWND window)
{
    if (!window)
        return nullptr;
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (proc != &ControlWindowProc)
        return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    // leave the parent while this is still known as a windowed control
    if (GetParent())
        GetParent()->RemoveControl(this);
    while (!m_winControls.empty() || !m_controls.empty()) {
        TControl* child = !m_controls.empty() ? m_controls.back() : m_winControls.back();
        RemoveControl(child);
        delete child;
    }
    DestroyHandle();
}

// A C++ exception must never unwind through the system's dispatcher: it stops here and goes
// to the application object, which shows it.
LRESULT TWinControl::MainWndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    try {
        WindowProc(message);
    } catch (...) {
        HandleWindowException(this);
    }
    return message.Result;
}

HWND TWinControl::GetHandle()
{
    HandleNeeded();
    return m_handle;
}

void TWinControl::HandleNeeded()
{
    if (m_handle)
        return;
    if (GetParent())
        GetParent()->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateHandle()
{
    if (m_handle)
        return;
    CreateWnd();
    for (TWinControl* child : std::vector<TWinControl*>(m_winControls))
        child->HandleNeeded();
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = m_text;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle.Contains(csAcceptsControls)) {
        params.Style |= WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (GetVisible())
        params.Style |= WS_VISIBLE;
    if (!GetEnabled())
        params.Style |= WS_DISABLED;
    if (m_tabStop)
        params.Style |= WS_TABSTOP;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    params.WndParent = GetParent() ? GetParent()->GetHandle() : nullptr;
    params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !(params.Style & WS_POPUP) && !params.WndParent)
        throw EInvalidOperation(L"Control '" + GetName() + L"' has no parent window");
    RegisterWindowClass(params, &ControlWindowProc);
    t_creating = this;
    HWND window = CreateWindowExW(params.ExStyle, params.WinClassName.c_str(),
                                  params.Caption.c_str(), params.Style, params.X, params.Y,
                                  params.Width, params.Height, params.WndParent, nullptr,
                                  ThisModule(), params.Param);
    t_creating = nullptr;
    if (!window) {
        m_handle = nullptr;
        throw EOutOfResources(L"Error creating window " + params.WinClassName);
    }
    m_handle = window;
    UpdateBounds();
}

void TWinControl::DestroyHandle()
{
    if (!m_handle)
        return;
    if (GetCapture() == m_handle)
        ReleaseCapture();
    DestroyWindow(m_handle);   // WM_NCDESTROY clears m_handle
    m_handle = nullptr;
}

TControl* TWinControl::GetControl(int index) const
{
    if (index < 0 || index >= GetControlCount())
        throw EInvalidOperation(L"Control index out of bounds");
    if (size_t(index) < m_controls.size())
        return m_controls[size_t(index)];
    return m_winControls[size_t(index) - m_controls.size()];
}

void TWinControl::InsertControl(TControl* control)
{
    control->m_parent = this;
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        m_winControls.push_back(window);
        if (m_handle) {
            if (window->m_handle)
                ::SetParent(window->m_handle, m_handle);
            else
                window->HandleNeeded();
        }
    } else {
        m_controls.push_back(control);
    }
    control->ParentFontChanged();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control)
{
    control->InvalidateControl(true);
    if (m_mouseControl == control)
        m_mouseControl = nullptr;   // it goes: no leave to report
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        if (window->m_handle && !GetComponentState().Contains(csDestroying))
            window->DestroyHandle();   // a window without its parent window has no place
    }
    // by address: a control on its way out may no longer answer dynamic_cast as it joined
    std::erase(m_controls, control);
    std::erase_if(m_winControls, [control](TWinControl* w) { return w == control; });
    control->m_parent = nullptr;
}

TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled) const
{
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* control = *it;
        if (control->GetVisible() && (control->GetEnabled() || allowDisabled) &&
            control->GetBoundsRect().Contains(point))
            return control;
    }
    return nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    if (!CheckNewSize(width, height)) {   // a refused size still lets the control move
        width = GetWidth();
        height = GetHeight();
    }
    if (left == GetLeft() && top == GetTop() && width == GetWidth() && height == GetHeight())
        return;
    if (m_handle && !IsIconic(m_handle)) {
        // WM_WINDOWPOSCHANGED reads back what the window really got
        SetWindowPos(m_handle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    StoreBounds(left, top, width, height);
}

void TWinControl::AdjustSize()
{
    if (m_handle && !GetComponentState().Contains(csLoading))
        SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TWinControl::UpdateBounds()
{
    if (!m_handle || IsIconic(m_handle))
        return;
    RECT rect{};
    GetWindowRect(m_handle, &rect);
    HWND parent = GetAncestor(m_handle, GA_PARENT);
    if ((GetWindowLongW(m_handle, GWL_STYLE) & WS_CHILD) && parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    bool resized = rect.right - rect.left != GetWidth() || rect.bottom - rect.top != GetHeight();
    StoreBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (resized && !GetComponentState().Contains(csLoading))
        Resize();
}

TRect TWinControl::GetClientRect()
{
    RECT rect{};
    ::GetClientRect(GetHandle(), &rect);
    return rect;
}

std::wstring TWinControl::GetText() const
{
    if (!m_handle)
        return m_text;
    int length = GetWindowTextLengthW(m_handle);
    std::wstring text(size_t(length) + 1, L'\0');
    int copied = GetWindowTextW(m_handle, text.data(), length + 1);
    text.resize(size_t(std::max(copied, 0)));
    return text;
}

void TWinControl::TextChanged()
{
    if (m_handle)
        SetWindowTextW(m_handle, m_text.c_str());
    TControl::TextChanged();
}

void TWinControl::FontChanged(TObject* sender)
{
    TControl::FontChanged(sender);
    for (TControl* child : m_controls)
        child->ParentFontChanged();
    for (TWinControl* child : m_winControls)
        child->ParentFontChanged();
}

void TWinControl::VisibleChanged()
{
    UpdateShowing();
}

void TWinControl::UpdateShowing()
{
    if (GetVisible() && !m_handle && GetParent() && GetParent()->HandleAllocated())
        HandleNeeded();
    if (m_handle)
        ShowWindow(m_handle, GetVisible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::EnabledChanged()
{
    if (m_handle)
        EnableWindow(m_handle, GetEnabled());
    TControl::EnabledChanged();
}

void TWinControl::Invalidate()
{
    if (m_handle)
        InvalidateRect(m_handle, nullptr, !ControlStyle.Contains(csOpaque));
}

void TWinControl::Update()
{
    if (m_handle)
        UpdateWindow(m_handle);
}

void TWinControl::SetFocus()
{
    ::SetFocus(GetHandle());
}

bool TWinControl::Focused() const
{
    return m_handle && GetFocus() == m_handle;
}

bool TWinControl::CanFocus() const
{
    for (const TWinControl* control = this; control; control = control->GetParent())
        if (!control->GetVisible() || !control->GetEnabled())
            return false;
    return true;
}

void TWinControl::WndProc(TMessage& message)
{
    if (message.Msg == WM_MOUSEMOVE)
        SetMouseControl(
            ControlAtPos(TPoint(MessageX(message.LParam), MessageY(message.LParam)), true));
    else if (message.Msg == WM_MOUSELEAVE)
        SetMouseControl(nullptr);
    if (IsMouseMessage(message.Msg) && message.Msg != WM_MOUSEWHEEL &&
        message.Msg != WM_MOUSEHWHEEL && IsControlMouseMsg(message)) {
        if (message.Result == 0 && m_handle)
            DefWindowProcW(m_handle, message.Msg, message.WParam, message.LParam);
        return;
    }
    TControl::WndProc(message);
}

// Graphic controls have no window to be told of the pointer: the parent tells them.
void TWinControl::SetMouseControl(TControl* control)
{
    if (control == m_mouseControl)
        return;
    if (TControl* left = std::exchange(m_mouseControl, control))
        left->Perform(CM_MOUSELEAVE);
    if (!control || m_mouseControl != control)
        return;   // none entered, or a leave handler took it away
    // the system reports the pointer leaving the window, which leaves the control too
    TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, GetHandle(), HOVER_DEFAULT};
    RequestMouseTracking(request);
    control->Perform(CM_MOUSEENTER);
}

// A graphic child under the pointer, or the one holding the capture, gets the message in its
// own coordinates.
bool TWinControl::IsControlMouseMsg(TMessage& message)
{
    TControl* target = nullptr;
    if (m_handle && GetCapture() == m_handle) {
        TControl* holder = GetCaptureControl();
        if (holder != this && holder && holder->GetParent() == this)
            target = holder;
    } else {
        target = ControlAtPos(TPoint(MessageX(message.LParam), MessageY(message.LParam)), false);
    }
    if (!target)
        return false;
    int x = MessageX(message.LParam) - target->GetLeft();
    int y = MessageY(message.LParam) - target->GetTop();
    message.Result = target->Perform(message.Msg, message.WParam, PointToLParam(x, y));
    return true;
}

void TWinControl::DefaultHandler(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    m.Result = m_handle ? DefWindowProcW(m_handle, m.Msg, m.WParam, m.LParam) : 0;
}

void TWinControl::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_PRINTCLIENT: WMPrintClient(m); return;
    case WM_WINDOWPOSCHANGED:
        TControl::Dispatch(message);
        UpdateBounds();
        return;
    case WM_SETFOCUS:
        TControl::Dispatch(message);
        DoEnter();
        return;
    case WM_KILLFOCUS:
        TControl::Dispatch(message);
        DoExit();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
        if (!DoKey(m))
            TControl::Dispatch(message);
        return;
    default:
        TControl::Dispatch(message);
    }
}

// True when a handler took the key (set it to 0), so the default handling is skipped.
bool TWinControl::DoKey(TMessage& message)
{
    if (ControlStyle.Contains(csNoStdEvents))
        return false;
    if (message.Msg == WM_CHAR) {
        wchar_t key = wchar_t(message.WParam);
        KeyPress(key);
        message.WParam = key;
        return key == 0;
    }
    WORD key = WORD(message.WParam);
    TShiftState shift = KeyboardShiftState();
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN)
        KeyDown(key, shift);
    else
        KeyUp(key, shift);
    message.WParam = key;
    return key == 0;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(wchar_t& key)
{
    OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    OnEnter(this);
}

void TWinControl::DoExit()
{
    OnExit(this);
}

void TWinControl::WMPaint(TMessage& message)
{
    if (message.WParam || !m_doubleBuffered)
        PaintHandler(reinterpret_cast<HDC>(message.WParam));
    else
        PaintDoubleBuffered();
}

// The erase and the whole paint go to a memory bitmap, which reaches the window in one copy.
void TWinControl::PaintDoubleBuffered()
{
    PaintScope paint(m_handle);
    TRect client = GetClientRect();
    PaintBuffer buffer(client.Right, client.Bottom);
    UniqueMemDc memory(CreateCompatibleDC(nullptr));
    if (!buffer.Get() || !memory) {   // no memory for the buffer: paint straight to the window
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint.Dc()),
                reinterpret_cast<LPARAM>(paint.Dc()));
        PaintHandler(paint.Dc());
        return;
    }
    ScopedSelect select(memory.Get(), buffer.Get());
    WPARAM dc = reinterpret_cast<WPARAM>(memory.Get());
    Perform(WM_ERASEBKGND, dc, LPARAM(dc));
    PaintHandler(memory.Get());
    BitBlt(paint.Dc(), 0, 0, client.Right, client.Bottom, memory.Get(), 0, 0, SRCCOPY);
}

void TWinControl::PaintHandler(HDC dc)
{
    if (!dc) {
        PaintScope paint(m_handle);
        PaintHandler(paint.Dc());
        return;
    }
    {
        SavedDc saved(dc);
        PaintWindow(dc);
    }
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC)
{
}

void TWinControl::PaintControls(HDC dc, TControl* first)
{
    auto begin = std::find(m_controls.begin(), m_controls.end(), first);
    size_t index = begin == m_controls.end() ? 0 : size_t(begin - m_controls.begin());
    for (; index < m_controls.size(); ++index) {
        TControl* control = m_controls[index];
        RECT bounds = control->GetBoundsRect();
        if (!control->GetVisible() || !RectVisible(dc, &bounds))
            continue;
        SavedDc saved(dc);
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        SetViewportOrgEx(dc, origin.x + control->GetLeft(), origin.y + control->GetTop(), nullptr);
        IntersectClipRect(dc, 0, 0, control->GetWidth(), control->GetHeight());
        control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
}

// Filled with Color. A double-buffered control erases into its memory bitmap only (that
// erase comes with the same DC in both parameters), so the window never shows the erase. Under
// a graphic child that paints the whole client opaque the fill would only be painted over.
void TWinControl::WMEraseBkgnd(TMessage& message)
{
    message.Result = 1;
    if (m_doubleBuffered && message.WParam != WPARAM(message.LParam))
        return;
    if (ClientCoveredOpaque())
        return;
    UniqueBrush brush(CreateSolidBrush(ColorToRGB(GetColor())));
    RECT client = GetClientRect();
    FillRect(reinterpret_cast<HDC>(message.WParam), &client, brush.Get());
}

bool TWinControl::ClientCoveredOpaque()
{
    const TRect client = GetClientRect();
    for (TControl* control : m_controls) {
        const TRect bounds = control->GetBoundsRect();
        if (control->GetVisible() && bounds.Left <= client.Left && bounds.Top <= client.Top &&
            bounds.Right >= client.Right && bounds.Bottom >= client.Bottom &&
            control->PaintsOpaque())
            return true;
    }
    return false;
}

// Draws the client area into a caller's DC (PrintWindow, tests that read pixels).
void TWinControl::WMPrintClient(TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if ((message.LParam & PRF_CHECKVISIBLE) && !IsWindowVisible(m_handle))
        return;
    if (message.LParam & PRF_ERASEBKGND)
        Perform(WM_ERASEBKGND, WPARAM(dc), LPARAM(dc));
    PaintHandler(dc);
}
