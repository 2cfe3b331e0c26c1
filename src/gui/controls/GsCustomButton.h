// The skinned control with drawing: the background from a parent skinned button or a shared
// picture, the root widget's picture and caption over it, the drawing into a parent's layer,
// and the root widget's text settings and opacity.
#pragma once

#include <cstdint>

#include "gui/controls/GsCustomControl.h"
#include "vcl/ControlTypes.h"

class TBitmap;

namespace gs {

class GsTextMargins;
class WdgCustomControl;

class GsCustomButton : public GsCustomControl {
public:
    // Opaque and auto-sized; the root widget comes from the concrete button.
    explicit GsCustomButton(TComponent* owner);
    ~GsCustomButton() override;

    // The background is the parent skinned button's rendering under this control.
    bool ParentBackground = false;

    // bitmap is borrowed: the owner keeps it alive while the button exists. A new one repaints.
    void SetInputBkgnd(TBitmap* bitmap);

    // The root widget's settings; none of the writers repaints, except SetAlphaValue.
    uint8_t GetAlphaValue();
    // The widget's opacity, passed on to the visible child controls.
    void SetAlphaValue(uint8_t value);
    bool GetWordWrap();
    void SetWordWrap(bool value);
    TAlignment GetAlignment();
    void SetAlignment(TAlignment value);
    TTextLayout GetLayout();
    void SetLayout(TTextLayout value);
    GsTextMargins* GetTextMargins();
    void SetTextMargins(GsTextMargins* value);   // copies the four values
    bool GetTransparentHit();
    void SetTransparentHit(bool value);
    uint8_t GetHitAlphaLimit();
    void SetHitAlphaLimit(uint8_t value);

    // The control and, with drawChildren, its visible skinned, label and image children,
    // each clipped to its own place under this control.
    void DrawOnLayer(TBitmap* bitmap, bool drawChildren, bool force) override;

protected:
    // The root widget as the text control it must be.
    WdgCustomControl* GetTextWidget();
    void DrawContent(TBitmap* bitmap, bool toCanvas) override;
    // Follows the root widget's size.
    bool CanAutoSize(int& width, int& height) override;

private:
    void DrawBackground(TBitmap* bitmap);
};

}  // namespace gs
