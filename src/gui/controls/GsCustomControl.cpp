// Event forwarding to the root widget, pointer tracking with the auto-repeat of a held button,
// and painting through an off-screen bitmap.
#include "gui/controls/GsCustomControl.h"

#include <utility>

#include "gui/controls/GsWidget.h"
#include "vcl/ContractAssert.h"
#include "vcl/MouseTracking.h"
#include "vcl/TBitmap.h"

namespace gs {

namespace {

constexpr uint32_t RestingInterval = 200;   // the first wait, and the wait without the left button
constexpr uint32_t RepeatStep = 20;
constexpr uint32_t ShortestInterval = 20;

// The buttons and keys of a hover report; unlike a mouse message's, Alt is not asked for.
TShiftState HoverShiftState(WPARAM keys)
{
    TShiftState shift = KeysToShiftState(keys);
    return shift >> ssAlt;
}

bool IsPressKey(WORD key) { return key == VK_SPACE || key == VK_RETURN; }

}  // namespace

GsCustomControl::GsCustomControl(TComponent* owner) : TCustomControl(owner)
{
    SetParentFont(false);
}

GsCustomControl::~GsCustomControl() = default;

GsWidget* GsCustomControl::GetWidget()
{
    if (!m_widget) {
        m_widget.reset(CreateWidget());
        // every event and paint needs the widget: a control class without one is a fault
        ContractAssert(m_widget != nullptr, "widget != nullptr",
                       "src\\gui\\controls\\GsCustomControl", __LINE__);
        m_widget->Owner = this;
    }
    return m_widget.get();
}

void GsCustomControl::FreeWidget()
{
    m_widget.reset();
}

void GsCustomControl::RenderTo(TBitmap* bitmap)
{
    bitmap->SetSize(GetWidth(), GetHeight());
    DrawContent(bitmap, false);
}

bool GsCustomControl::HitTest(int x, int y)
{
    return x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight();
}

void GsCustomControl::SizeToWidget(TObject*)
{
    GsWidget* widget = GetWidget();
    SetBounds(GetLeft(), GetTop(), widget->Width, widget->Height);
}

void GsCustomControl::Paint()
{
    TBitmap offscreen;   // the default format; the content reaches the canvas in one copy
    offscreen.SetSize(GetWidth(), GetHeight());
    DrawContent(&offscreen, true);
}

void GsCustomControl::SetEnabled(bool value)
{
    TCustomControl::SetEnabled(value);
    GetWidget()->SetEnabled(value);
    Invalidate();
}

void GsCustomControl::DoEnter()
{
    Invalidate();
    TCustomControl::DoEnter();
}

void GsCustomControl::DoExit()
{
    Invalidate();
    TCustomControl::DoExit();
}

void GsCustomControl::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    switch (m.Msg) {
    case WM_MOUSEHOVER: WMMouseHover(m); return;
    case WM_MOUSELEAVE: WMMouseLeave(m); return;
    default: TCustomControl::Dispatch(message);
    }
}

void GsCustomControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:   // the paint covers everything: the window never shows an erase
        DoEraseBackground();
        message.Result = 1;
        return;
    case WM_CAPTURECHANGED:
        m_pressed = false;
        if (!m_releasingCapture)
            CaptureLost();
        break;
    case WM_LBUTTONUP: {
        // the release gives up our capture on its way to the click: that ends no press early
        struct Releasing {
            bool& flag;
            bool was = std::exchange(flag, true);
            ~Releasing() { flag = was; }
        } releasing{m_releasingCapture};
        TCustomControl::WndProc(message);
        return;
    }
    }
    TCustomControl::WndProc(message);
}

// Another window took the capture (a popup, a message box, another application): no release
// will reach us, so the press ends here, all the way down the widgets, with one repaint.
void GsCustomControl::CaptureLost()
{
    if (!m_widget)
        return;
    m_widget->CaptureLost();
    Invalidate();
}

void GsCustomControl::TrackMouse()
{
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE | (Repeated ? TME_HOVER : 0);
    request.hwndTrack = GetHandle();
    request.dwHoverTime = m_repeatInterval;
    RequestMouseTracking(request);   // a report that ends the tracking asks for it again
}

void GsCustomControl::MouseMove(TShiftState shift, int x, int y)
{
    if (!shift.Contains(ssLeft))
        m_repeatInterval = RestingInterval;
    if (HitTest(x, y)) {
        // while our left press is under way every move re-arms, which restarts the hover wait
        if (!m_hovered || m_pressed) {
            const bool entering = !m_hovered && !m_pressed;
            TrackMouse();
            m_hovered = true;
            if (entering)
                OnMouseEnter(this);
        }
    } else {
        m_hovered = false;
    }
    GetWidget()->MouseMove(shift, x, y);
    TCustomControl::MouseMove(shift, x, y);
}

void GsCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        m_pressed = true;
    GetWidget()->MouseDown(button, shift, x, y);
    TCustomControl::MouseDown(button, shift, x, y);
}

void GsCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        m_pressed = false;
    m_repeatInterval = RestingInterval;
    GetWidget()->MouseUp(button, shift, x, y);
    TCustomControl::MouseUp(button, shift, x, y);
}

void GsCustomControl::WMMouseLeave(TMessage&)
{
    m_hovered = false;
    GetWidget()->MouseLeave();
    OnMouseLeave(this);
}

// The pointer rested for the repeat interval: the held button goes down again, sooner each
// time while it is the left one.
void GsCustomControl::WMMouseHover(TMessage& message)
{
    const TShiftState shift = HoverShiftState(message.WParam);
    const int x = LOWORD(message.LParam);   // unsigned, as the report gives them
    const int y = HIWORD(message.LParam);
    if (shift.Contains(ssLeft))
        MouseDown(mbLeft, shift, x, y);
    else if (shift.Contains(ssRight))
        MouseDown(mbRight, shift, x, y);
    else if (shift.Contains(ssMiddle))
        MouseDown(mbMiddle, shift, x, y);
    if (shift.Contains(ssLeft))
        m_repeatInterval = m_repeatInterval >= 2 * RepeatStep ? m_repeatInterval - RepeatStep
                                                              : ShortestInterval;
    else
        m_repeatInterval = RestingInterval;
    TrackMouse();
}

void GsCustomControl::KeyDown(WORD& key, TShiftState shift)
{
    // the system's key repeat reaches the widget once per press
    if (IsPressKey(key) && !m_keyDown) {
        m_keyDown = true;
        GetWidget()->KeyDown(key, shift);
    }
    TCustomControl::KeyDown(key, shift);
}

void GsCustomControl::KeyUp(WORD& key, TShiftState shift)
{
    if (IsPressKey(key) && m_keyDown) {
        m_keyDown = false;
        GetWidget()->KeyUp(key, shift);
    }
    TCustomControl::KeyUp(key, shift);
}

}  // namespace gs
