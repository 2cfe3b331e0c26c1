// Bounds and the size chain, the mouse handlers with capture and click order, Perform.
#include "vcl/TControl.h"

#include "vcl/Exception.h"
#include "vcl/TWinControl.h"

namespace {

TControl* g_captureControl = nullptr;   // a graphic control whose parent window holds the capture

}  // namespace

// Maps the MK_ bits of a mouse message's wParam onto shift items. For example, MK_SHIFT|MK_LBUTTON
// gives {ssShift, ssLeft}.
TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState shift;
    if (keys & MK_SHIFT) shift << ssShift;
    if (keys & MK_CONTROL) shift << ssCtrl;
    if (keys & MK_LBUTTON) shift << ssLeft;
    if (keys & MK_RBUTTON) shift << ssRight;
    if (keys & MK_MBUTTON) shift << ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift << ssAlt;   // mouse messages do not carry Alt
    return shift;
}

TShiftState KeyboardShiftState()
{
    TShiftState shift;
    // GetKeyState returns a negative value while the key is down (high bit set).
    if (GetKeyState(VK_SHIFT) < 0) shift << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
    return shift;
}

TControl* GetCaptureControl()
{
    // The graphic control recorded by SetCaptureControl is returned only while its parent window
    // still holds the capture. Otherwise the result is the windowed control that holds it, or
    // null.
    TWinControl* holder = FindControl(GetCapture());
    if (holder && g_captureControl && g_captureControl->GetParent() == holder)
        return g_captureControl;
    return holder;
}

void SetCaptureControl(TControl* control)
{
    // Any earlier capture is released and the graphic-control record cleared first, so a null
    // control just releases.
    ReleaseCapture();
    g_captureControl = nullptr;
    if (!control)
        return;
    auto* window = dynamic_cast<TWinControl*>(control);
    if (!window) {
        // A graphic control without a parent has no window to capture through. The call ends with
        // the capture released.
        if (!control->GetParent())
            return;
        g_captureControl = control;
        window = control->GetParent();
    }
    SetCapture(window->GetHandle());
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), WindowProc(this, &TControl::WndProc), m_font(std::make_unique<TFont>())
{
    // Any direct change to the font clears ParentFont and repaints.
    m_font->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

TControl::~TControl()
{
    // Clears the global record so that GetCaptureControl cannot return a destroyed control.
    if (g_captureControl == this)
        g_captureControl = nullptr;
    if (m_parent)
        m_parent->RemoveControl(this);
}

void TControl::operator delete(TControl* control, std::destroying_delete_t)
{
    // dynamic_cast<void*> gives the start of the most derived object, which is the address new
    // returned. It is taken before the destructors run. BeforeDestruction then runs while virtual
    // calls still reach the derived overrides.
    void* memory = dynamic_cast<void*>(control);
    control->BeforeDestruction();
    control->~TControl();
    ::operator delete(memory);
}

void TControl::BeforeDestruction()
{
    Destroying();
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    if (parent == this)
        throw EInvalidOperation(L"A control cannot have itself as its parent");
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::StoreBounds(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // CheckNewSize may change width and height in place, or refuse the size entirely.
    if (!CheckNewSize(width, height))
        return;
    // Unchanged bounds skip both invalidation and Resize.
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    InvalidateControl(true);   // the old place
    StoreBounds(left, top, width, height);
    // The new place is invalidated after the bounds are stored.
    Invalidate();
    // While csLoading is set, bounds are stored and painted but OnResize does not fire.
    if (!GetComponentState().Contains(csLoading))
        Resize();
}

bool TControl::CheckNewSize(int& width, int& height)
{
    int w = width;
    int h = height;
    // Worked case: AutoSize is on, alNone, the request is 120x30, and CanAutoSize answers 100x20.
    // The first DoCanAutoSize fills w2,h2 = 100,20, which differ from the request. The second call
    // rewrites w,h to 100,20 and returns true, so 100x20 is accepted. If CanAutoSize answers
    // false, nothing is accepted.
    if (!DoCanResize(w, h))
        return false;
    int w2 = w;
    int h2 = h;
    // The class library's rule, odd as it is: an auto-sizing control accepts a size when
    // CanAutoSize leaves it alone, or else takes the size CanAutoSize answers.
    bool accepted = !m_autoSize || (DoCanAutoSize(w2, h2) && w2 == w && h2 == h) ||
                    DoCanAutoSize(w, h);
    if (accepted) {
        width = w;
        height = h;
    }
    return accepted;
}

bool TControl::DoCanAutoSize(int& width, int& height)
{
    // An alClient control's size comes from its alignment, so auto-sizing neither changes nor
    // refuses it.
    if (m_align == alClient)
        return true;
    int w = width;
    int h = height;
    bool result = CanAutoSize(w, h);
    // Only the dimensions the alignment leaves free take CanAutoSize's answer. alLeft keeps the
    // requested height, and alTop keeps the requested width.
    if (m_align == alNone || m_align == alLeft || m_align == alRight)
        width = w;
    if (m_align == alNone || m_align == alTop || m_align == alBottom)
        height = h;
    return result;
}

bool TControl::CanResize(int&, int&)
{
    return true;
}

bool TControl::CanAutoSize(int&, int&)
{
    return true;
}

void TControl::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    // Turning AutoSize on sizes at once. Turning it off keeps the current size.
    if (autoSize)
        AdjustSize();
}

void TControl::AdjustSize()
{
    // Resubmits the current bounds so that CheckNewSize applies the auto size. If the answer
    // equals the current size, SetBounds stops early.
    if (!GetComponentState().Contains(csLoading))
        SetBounds(m_left, m_top, m_width, m_height);
}

void TControl::Resize()
{
    OnResize(this);
}

TRect TControl::GetClientRect()
{
    return TRect(0, 0, m_width, m_height);
}

void TControl::SetClientWidth(int width)
{
    TRect client = GetClientRect();
    // The gap between bounds and client width is kept. For example, width 100 with client 96 and a
    // request of 50 gives bounds width 54.
    SetBounds(m_left, m_top, m_width - client.Width() + width, m_height);
}

void TControl::SetClientHeight(int height)
{
    TRect client = GetClientRect();
    SetBounds(m_left, m_top, m_width, m_height - client.Height() + height);
}

TPoint TControl::ClientToScreen(const TPoint& point)
{
    // A control without a parent treats its left and top as screen coordinates.
    if (!m_parent)
        return TPoint(point.X + m_left, point.Y + m_top);
    TPoint inParent(point.X + m_left, point.Y + m_top);
    // The point, moved into the parent's client coordinates, is passed up to the parent, so each
    // ancestor adds its own offset.
    return m_parent->ClientToScreen(inParent);
}

TPoint TControl::ScreenToClient(const TPoint& point)
{
    TPoint origin = ClientToScreen(TPoint(0, 0));
    return TPoint(point.X - origin.X, point.Y - origin.Y);
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    VisibleChanged();
}

void TControl::VisibleChanged()
{
    InvalidateControl(true);
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnabledChanged();
}

void TControl::SetText(const std::wstring& text)
{
    // Compares against the virtual GetText, so a derived class's own text source decides whether
    // anything changed.
    if (text == GetText())
        return;
    m_text = text;
    TextChanged();
}

void TControl::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    ColorChanged();
}

void TControl::SetParentFont(bool parentFont)
{
    if (parentFont == m_parentFont)
        return;
    m_parentFont = parentFont;
    // Turning ParentFont off keeps the current font. Turning it on copies the parent's font at
    // once.
    if (parentFont)
        ParentFontChanged();
}

void TControl::FontChanged(TObject*)
{
    m_parentFont = false;
    Invalidate();
}

void TControl::ParentFontChanged()
{
    if (!m_parentFont || !m_parent)
        return;
    m_font->Assign(m_parent->GetFont());   // reports FontChanged, which clears the flag
    // Set again after the Assign, because the Assign's FontChanged cleared it.
    m_parentFont = true;
}

void TControl::InvalidateControl(bool erase)
{
    // The control is drawn on its parent's window, so without a parent window handle there is
    // nothing to invalidate.
    if (!m_parent || !m_parent->HandleAllocated())
        return;
    RECT rect = GetBoundsRect();
    InvalidateRect(m_parent->GetHandle(), &rect, erase);
}

void TControl::Invalidate()
{
    // Opaque controls skip the background erase.
    InvalidateControl(!ControlStyle.Contains(csOpaque));
}

void TControl::Update()
{
    if (m_parent)
        m_parent->Update();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

bool TControl::GetMouseCapture() const
{
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool capture)
{
    // When the capture state is already as asked, no capture calls are made.
    if (capture == GetMouseCapture())
        return;
    SetCaptureControl(capture ? this : nullptr);
}

void TControl::WndProc(TMessage& message)
{
    Dispatch(&message);
}

void TControl::DefaultHandler(void*)
{
}

void TControl::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    switch (m.Msg) {
    // Only the left button goes through capture and click handling. Right and middle buttons just
    // reach DefaultHandler and MouseDown/MouseUp.
    case WM_LBUTTONDOWN: ButtonDown(m, mbLeft, {}); return;
    case WM_LBUTTONDBLCLK: ButtonDown(m, mbLeft, {ssDouble}); return;
    case WM_LBUTTONUP: LeftButtonUp(m); return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        DefaultHandler(message);
        DoMouseDown(m, mbRight, m.Msg == WM_RBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
        return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        DefaultHandler(message);
        DoMouseDown(m, mbMiddle, m.Msg == WM_MBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
        return;
    case WM_RBUTTONUP: DefaultHandler(message); DoMouseUp(m, mbRight); return;
    case WM_MBUTTONUP: DefaultHandler(message); DoMouseUp(m, mbMiddle); return;
    case CM_MOUSEENTER: MouseEnter(); return;
    case CM_MOUSELEAVE: MouseLeave(); return;
    case WM_MOUSEMOVE:
        DefaultHandler(message);
        // csNoStdEvents suppresses the OnMouse events but not DefaultHandler.
        if (!ControlStyle.Contains(csNoStdEvents))
            MouseMove(KeysToShiftState(m.WParam), MessageX(m.LParam), MessageY(m.LParam));
        return;
    default:
        DefaultHandler(message);
    }
}

// A left press takes the capture and arms the click; a double click clicks at once.
void TControl::ButtonDown(TMessage& message, TMouseButton button, TShiftState extra)
{
    DefaultHandler(&message);
    // Order: DefaultHandler, capture, click arming or DblClick, then MouseDown. A double click
    // fires DblClick before MouseDown and does not arm a Click.
    if (ControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    if (ControlStyle.Contains(csClickEvents)) {
        if (extra.Contains(ssDouble))
            DblClick();
        else
            m_clicked = true;
    }
    DoMouseDown(message, button, extra);
}

// The order users see: the capture goes, then Click (released inside), then MouseUp.
void TControl::LeftButtonUp(TMessage& message)
{
    DefaultHandler(&message);
    if (ControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    if (m_clicked) {
        m_clicked = false;
        // Click fires only when the release point lies inside the client rectangle. On a 50x20
        // control, a release at (60,5) gives no Click but still gives MouseUp.
        if (GetClientRect().Contains(TPoint(MessageX(message.LParam), MessageY(message.LParam))))
            Click();
    }
    DoMouseUp(message, mbLeft);
}

void TControl::DoMouseDown(const TMessage& message, TMouseButton button, TShiftState shift)
{
    if (!ControlStyle.Contains(csNoStdEvents))
        MouseDown(button, KeysToShiftState(message.WParam) + shift, MessageX(message.LParam),
                  MessageY(message.LParam));
}

void TControl::DoMouseUp(const TMessage& message, TMouseButton button)
{
    if (!ControlStyle.Contains(csNoStdEvents))
        MouseUp(button, KeysToShiftState(message.WParam), MessageX(message.LParam),
                MessageY(message.LParam));
}

void TControl::Click()
{
    OnClick(this);
}

void TControl::DblClick()
{
    OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter()
{
    OnMouseEnter(this);
}

void TControl::MouseLeave()
{
    OnMouseLeave(this);
}
