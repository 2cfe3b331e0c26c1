// Background, widget painting and layer composition of the skinned button, and the root
// widget's text settings.
#include "gui/controls/GsCustomButton.h"

#include "gui/controls/GsImage.h"
#include "gui/controls/GsLabel.h"
#include "gui/controls/SavedClipAndOrigin.h"
#include "gui/controls/WdgCustomControl.h"
#include "gui/graphics/Image.h"
#include "vcl/ContractAssert.h"
#include "vcl/TBitmap.h"

namespace gs {

// csOpaque tells the framework that the paint covers the whole client area, so nothing is drawn
// beneath it first.
GsCustomButton::GsCustomButton(TComponent* owner) : GsCustomControl(owner)
{
    ControlStyle << csOpaque;
    StoreAutoSize(true);   // sized once it has a window and a widget
}

GsCustomButton::~GsCustomButton() = default;

// Every text setting goes through here, so the type check runs on each call. The callers use the
// result without testing it for null.
WdgCustomControl* GsCustomButton::GetTextWidget()
{
    auto* widget = dynamic_cast<WdgCustomControl*>(GetWidget());
    ContractAssert(widget != nullptr, "dynamic_cast<WdgCustomControl*>(GetWidget())",
                   "src\\gui\\controls\\GsCustomButton", __LINE__);
    return widget;
}

// Setting the same pointer again is ignored, so a change to the pixels behind an unchanged pointer
// causes no repaint here.
void GsCustomButton::SetInputBkgnd(TBitmap* bitmap)
{
    if (bitmap == m_inputBkgnd)
        return;
    m_inputBkgnd = bitmap;
    Invalidate();
}

uint8_t GsCustomButton::GetAlphaValue() { return GetTextWidget()->AlphaValue; }
bool GsCustomButton::GetWordWrap() { return GetTextWidget()->WordWrap; }
void GsCustomButton::SetWordWrap(bool value) { GetTextWidget()->WordWrap = value; }
TAlignment GsCustomButton::GetAlignment() { return GetTextWidget()->Alignment; }
void GsCustomButton::SetAlignment(TAlignment value) { GetTextWidget()->SetAlignment(value); }
TTextLayout GsCustomButton::GetLayout() { return GetTextWidget()->Layout; }
void GsCustomButton::SetLayout(TTextLayout value) { GetTextWidget()->SetLayout(value); }
GsTextMargins* GsCustomButton::GetTextMargins() { return GetTextWidget()->GetTextMargins(); }
void GsCustomButton::SetTextMargins(GsTextMargins* value) { GetTextWidget()->SetTextMargins(value); }
bool GsCustomButton::GetTransparentHit() { return GetTextWidget()->TransparentHit; }
void GsCustomButton::SetTransparentHit(bool value) { GetTextWidget()->TransparentHit = value; }
uint8_t GsCustomButton::GetHitAlphaLimit() { return GetTextWidget()->HitAlphaLimit; }
void GsCustomButton::SetHitAlphaLimit(uint8_t value) { GetTextWidget()->HitAlphaLimit = value; }

// A skinned button child passes the value on to its own visible children, so the whole visible
// subtree takes one opacity. Hidden children, and everything under them, keep their old value.
void GsCustomButton::SetAlphaValue(uint8_t value)
{
    GetTextWidget()->SetAlphaValue(value);
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        if (!child->GetVisible())
            continue;
        if (auto* button = dynamic_cast<GsCustomButton*>(child))
            button->SetAlphaValue(value);
        else if (auto* label = dynamic_cast<GsLabel*>(child))
            label->AlphaValue = value;   // kept for the label; no repaint
        else if (auto* image = dynamic_cast<GsImage*>(child))
            image->SetAlphaValue(value);
    }
}

// Returning false leaves the bounds alone. For example, a widget of 80x24 on an 80x24 control
// gives false, while a widget of 80x30 writes 80 and 30 and gives true.
bool GsCustomButton::CanAutoSize(int& width, int& height)
{
    GsWidget* widget = GetWidget();
    if (widget->Width == GetWidth() && widget->Height == GetHeight())
        return false;
    width = widget->Width;
    height = widget->Height;
    return true;
}

// From the parent button's rendering, else from the shared picture, else what the bitmap
// holds; both pictures are in the parent's client coordinates.
void GsCustomButton::DrawBackground(TBitmap* bitmap)
{
    // area is the whole control in its own coordinates and place is its top-left corner in the
    // parent's client coordinates. Each copy therefore takes the part of the parent-sized picture
    // that lies under this control: a 40x20 control at (10, 5) takes the parent's pixels (10, 5)
    // to (50, 25).
    const TRect area(0, 0, GetWidth(), GetHeight());
    const TPoint place(GetLeft(), GetTop());
    // only a skinned button can render itself for a child; any other parent counts as none
    auto* parent = ParentBackground ? dynamic_cast<GsCustomButton*>(GetParent()) : nullptr;
    if (parent) {
        // The parent renders its whole content, its own background included, into this scratch
        // bitmap, which its RenderTo sizes. This happens on every paint, and a parent with
        // ParentBackground set renders its own parent in turn.
        TBitmap scratch;
        scratch.SetPixelFormat(pf24bit);
        parent->RenderTo(&scratch);
        CopyBitmapRect(bitmap, area, &scratch, place);
    } else if (m_inputBkgnd) {
        CopyBitmapRect(bitmap, area, m_inputBkgnd, place);
    }
}

// The order matters: background first, then the widget paints over it. Paint passes toCanvas true,
// so the finished off-screen bitmap reaches the canvas in one Draw. RenderTo passes false and
// leaves the result in the caller's bitmap.
void GsCustomButton::DrawContent(TBitmap* bitmap, bool toCanvas)
{
    DrawBackground(bitmap);
    GsWidget* widget = GetTextWidget();
    widget->SetText(GetCaption());   // always the current caption
    widget->Paint(bitmap);
    if (toCanvas)
        GetCanvas()->Draw(0, 0, bitmap);
}

// force draws this button even when it is hidden. Its children are still skipped when hidden,
// because the calls to them pass force false.
void GsCustomButton::DrawOnLayer(TBitmap* bitmap, bool drawChildren, bool force)
{
    if (!GetVisible() && !force)
        return;
    // the layer already holds what lies under us: no background
    SavedClipAndOrigin saved(bitmap->GetCanvas()->GetHandle());
    // Clip and origin move to our bounds, so the widget paints in its own coordinates. Children,
    // whose bounds are in our client coordinates, land at their place inside us. saved restores
    // both after the children are drawn.
    NarrowClipAndMoveOrigin(saved, GetBoundsRect());
    GsWidget* widget = GetTextWidget();
    widget->SetText(GetCaption());
    widget->Paint(bitmap);
    if (!drawChildren)
        return;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        if (!child->GetVisible())
            continue;
        // GsCustomControl is tested first, so any skinned child takes the three-argument form.
        // Labels and images are not skinned controls and take the two-argument form.
        if (auto* skinned = dynamic_cast<GsCustomControl*>(child))
            skinned->DrawOnLayer(bitmap, drawChildren, false);
        else if (auto* label = dynamic_cast<GsLabel*>(child))
            label->DrawOnLayer(bitmap, drawChildren);
        else if (auto* image = dynamic_cast<GsImage*>(child))
            image->DrawOnLayer(bitmap, drawChildren);
    }
}

}  // namespace gs
