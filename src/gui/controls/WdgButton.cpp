// The widget button: state bitmaps with the caption drawn on a copy, pressed and hover state,
// hit test by alpha.
#include "gui/controls/WdgButton.h"

#include "gui/graphics/Image.h"
#include "vcl/TBitmap.h"

namespace gs {

WdgButton::WdgButton()
    : m_appearance(std::make_unique<GsButtonAppearance>(
          GsAppearanceChangeEvent(this, &WdgButton::AppearanceChanged))),
      m_textEffect(std::make_unique<GsButtonOuterGlowTextEffect>())
{
}

WdgButton::~WdgButton()
{
    m_appearance.reset();
    m_textEffect.reset();
}

bool WdgButton::HitTest(int x, int y)
{
    if (TransparentHit)
        return GsWidget::HitTest(x, y);
    if (!GsWidget::HitTest(x, y))
        return false;
    TBitmap* bitmap = m_appearance->GetBitmap(int32_t(DrawnState));
    const int px = x - Left;
    const int py = y - Top;
    if (px < 0 || py < 0 || px >= bitmap->GetWidth() || py >= bitmap->GetHeight())
        return false;
    // Only a 32-bit row holds an alpha byte for every pixel; other pictures count as opaque.
    if (bitmap->GetPixelFormat() != pf32bit)
        return true;
    const auto* row = static_cast<const uint8_t*>(bitmap->GetScanLine(py));
    return row[px * 4 + 3] > HitAlphaLimit;
}

void WdgButton::SetEnabled(bool value)
{
    GsWidget::SetEnabled(value);
    Pressed = false;
}

GsCtrlState WdgButton::StateToDraw() const
{
    if (!Enabled)
        return GsCtrlState::Disabled;
    if (Hovered && Pressed)
        return GsCtrlState::Sunken;
    if (Hovered)
        return GsCtrlState::Hovered;
    return GsCtrlState::Raised;   // pressed with the pointer off the button too
}

void WdgButton::DrawSelf(TBitmap* bitmap, const TRect& rect)
{
    const GsCtrlState state = StateToDraw();
    DrawnState = state;
    TBitmap* image = m_appearance->GetBitmap(int32_t(state));
    if (IsEmptyBitmap(image))
        return;   // no picture: nothing to draw the text on, and the blends take none
    // The caption goes on a copy: the appearance's bitmaps are never drawn on. A picture
    // without an alpha channel is drawn as an opaque one, as HitTest takes it.
    TBitmap copy;
    copy.Assign(image);
    MakeOpaque32Bit(&copy);
    if (!Text.empty())
        DrawText(&copy, int32_t(state));
    DrawImage(bitmap, rect.TopLeft(), &copy);
}

void WdgButton::DoMouseMove(TShiftState, int, int)
{
    // The routing has set Hovered already, so the next draw shows Sunken or Hovered.
    const GsCtrlState wanted = Pressed ? GsCtrlState::Sunken : GsCtrlState::Hovered;
    if (DrawnState != wanted)
        Invalidate();
}

void WdgButton::DoMouseDown(TMouseButton button, TShiftState, int, int)
{
    if (button == mbLeft && !Pressed) {
        Pressed = true;
        Invalidate();
    } else if (button != mbLeft && Pressed) {
        Pressed = false;
        Invalidate();
    }
}

void WdgButton::DoMouseUp(TMouseButton, TShiftState, int, int)
{
    if (!Pressed)
        return;
    Pressed = false;
    Invalidate();
}

// Another window took the capture: no release will come to end the press.
void WdgButton::DoCaptureLost()
{
    Pressed = false;
}

// Pressed stays: coming back with the button still held draws Sunken again.
void WdgButton::DoMouseLeave()
{
    if (DrawnState == GsCtrlState::Raised)
        return;
    DrawnState = GsCtrlState::Raised;
    Invalidate();
}

TTextPainter* WdgButton::GetTextPainter(int32_t state)
{
    return m_textEffect->GetPainter(state);
}

void WdgButton::AppearanceChanged(TObject*, int32_t index)
{
    if (index != int32_t(GsCtrlState::Raised))
        return;
    TBitmap* raised = m_appearance->GetRaised();
    SetWidth(raised->GetWidth());
    SetHeight(raised->GetHeight());
}

}  // namespace gs
