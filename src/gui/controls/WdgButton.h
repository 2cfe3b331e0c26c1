// The widget button: the root widget of the skinned push button. It draws its state's bitmap
// with the caption on it, keeps the pressed state and can hit-test by alpha.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/controls/GsButtonAppearance.h"
#include "gui/controls/GsButtonOuterGlowTextEffect.h"
#include "gui/controls/GsCtrlState.h"
#include "gui/controls/WdgCustomControl.h"

namespace gs {

class WdgButton : public WdgCustomControl {
public:
    WdgButton();
    ~WdgButton() override;

    GsCtrlState DrawnState = GsCtrlState::Raised;   // chosen by the last DrawSelf
    // The left button went down on us and has not come up, nor has the capture gone elsewhere.
    bool Pressed = false;

    // Owned; the widget follows the size of the Raised bitmap.
    GsButtonAppearance* GetAppearance() const { return m_appearance.get(); }
    GsButtonOuterGlowTextEffect* GetTextEffect() const { return m_textEffect.get(); }

    // With TransparentHit off, a point hits where the bitmap last drawn has alpha above
    // HitAlphaLimit.
    bool HitTest(int x, int y) override;
    // Also ends a press.
    void SetEnabled(bool value) override;
    void DrawSelf(TBitmap* bitmap, const TRect& rect) override;
    void DoMouseMove(TShiftState shift, int x, int y) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoMouseLeave() override;
    // Ends the press (no repaint of its own).
    void DoCaptureLost() override;
    // The text effect's painter, which the effect keeps owning.
    TTextPainter* GetTextPainter(int32_t state) override;

    // Only a new Raised bitmap acts: the widget takes its size.
    void AppearanceChanged(TObject* sender, int32_t index);
    bool IsPressed() const { return Pressed; }

    // Disabled, else Sunken when hovered and pressed, else Hovered when hovered, else Raised.
    GsCtrlState StateToDraw() const;

private:
    std::unique_ptr<GsButtonAppearance> m_appearance;
    std::unique_ptr<GsButtonOuterGlowTextEffect> m_textEffect;
};

}  // namespace gs
