// The windowless widget: state rules, child list, mouse routing and drawing.
#include "gui/controls/GsWidget.h"

#include <algorithm>

#include "gui/controls/GsCustomControl.h"
#include "gui/controls/SavedClipAndOrigin.h"
#include "gui/graphics/Image.h"
#include "vcl/TBitmap.h"
#include "vcl/UniqueHandle.h"

namespace gs {

// Deleting a widget deletes its whole subtree depth first: each child's own children go before the
// next sibling.
GsWidget::~GsWidget()
{
    if (Children) {
        for (GsWidget* child : *Children) {
            child->Parent = nullptr;   // so it leaves the list being walked alone
            delete child;
        }
    }
    if (Parent)
        Parent->RemoveChild(this);   // which also drops its capture of us
}

// E.g. Left 10, Width 20: x from 10 to 29 hits and 30 misses.
bool GsWidget::HitTest(int x, int y)
{
    return x >= Left && x < Left + Width && y >= Top && y < Top + Height;
}

// MouseDown calls this on CaptureObserver; the base widget ignores it.
void GsWidget::ChildCaptured(GsWidget*) {}

// The old parent is left only after CanJoin accepts the new one, so a refused move keeps the
// widget where it was. SetParent(nullptr) only detaches, and then no list owns the widget.
void GsWidget::SetParent(GsWidget* parent)
{
    if (parent == Parent)
        return;
    if (parent && !CanJoin(parent, false))
        return;
    if (Parent)
        Parent->RemoveChild(this);
    if (parent)
        parent->AddChild(this);
}

bool GsWidget::CanJoin(const GsWidget* parent, bool parentless) const
{
    if (IsSelfOrAncestorOf(parent))
        return false;   // a cycle would make drawing and destruction recurse without end
    if (Owner)
        return false;   // a root widget belongs to its control, which destroys it
    return !parentless || !Parent || Parent == parent;   // one parent at a time
}

// Moving neither invalidates nor reports; only size changes through SetBounds are checked and fire
// OnResize.
void GsWidget::SetLeft(int value) { Left = value; }
void GsWidget::SetTop(int value) { Top = value; }
// Width and height go through SetBounds, so a size that CheckNewSize refuses leaves all four
// bounds unchanged.
void GsWidget::SetWidth(int value) { SetBounds(Left, Top, value, Height); }
void GsWidget::SetHeight(int value) { SetBounds(Left, Top, Width, value); }

void GsWidget::SetEnabled(bool value)
{
    if (value == Enabled)
        return;
    Enabled = value;
    // A child already in the new state returns at once, so its own children are not walked. Each
    // child that changes climbs to the root with its own Invalidate.
    if (Options.Contains(woPropagate) && Children) {
        for (GsWidget* child : *Children)
            child->SetEnabled(value);
    }
    Invalidate();
}

void GsWidget::SetVisible(bool value)
{
    if (value == Visible)
        return;
    // Children keep their own flag, but Draw and TakesMouse stop at a hidden widget, so its whole
    // subtree disappears.
    Visible = value;
    Invalidate();
}

void GsWidget::SetText(const std::wstring& text)
{
    if (text == Text)
        return;
    Text = text;
    Invalidate();
}

// The new setting is applied only at the next SetBounds.
void GsWidget::SetAutoSize(bool value) { AutoSize = value; }
// These are hooks for subclasses: the base widget draws nothing, ignores input and accepts any
// size unchanged.
void GsWidget::DrawSelf(TBitmap*, const TRect&) {}
void GsWidget::DoKeyDown(WORD&, TShiftState) {}
void GsWidget::DoKeyUp(WORD&, TShiftState) {}
void GsWidget::DoMouseMove(TShiftState, int, int) {}
void GsWidget::DoMouseDown(TMouseButton, TShiftState, int, int) {}
void GsWidget::DoMouseUp(TMouseButton, TShiftState, int, int) {}
void GsWidget::DoMouseLeave() {}
void GsWidget::DoMouseEnter() {}
void GsWidget::DoClick() {}
bool GsWidget::CanAutoSize(int&, int&) { return true; }
bool GsWidget::CanResize(int&, int&) { return true; }

void GsWidget::Draw(TBitmap* bitmap)
{
    if (!Visible)
        return;
    {
        SavedClipAndOrigin saved(bitmap->GetCanvas()->GetHandle());   // restored on every exit
        // Offsets add up down the tree: a child at (5,5) of a widget at (10,20) draws at (15,25)
        // from the outer origin, clipped by every ancestor.
        NarrowClipAndMoveOrigin(saved, TRect(Left, Top, Left + Width, Top + Height));
        DrawSelf(bitmap, TRect(0, 0, Width, Height));
        PaintChildren(bitmap);
    }
    OnAfterPaint(this);   // only after the canvas is restored
}

void GsWidget::PaintChildren(TBitmap* bitmap)
{
    if (!Children)
        return;
    // Drawn in list order, so later children lie on top; ChildAt searches in reverse to match.
    for (GsWidget* child : *Children)
        child->Draw(bitmap);
}

void GsWidget::Invalidate()
{
    // The request carries no rectangle, and a root without an Owner drops it.
    if (Parent)
        Parent->Invalidate();
    else if (Owner)
        Owner->Invalidate();
}

void GsWidget::SetBounds(int left, int top, int width, int height)
{
    if (!CheckNewSize(width, height))
        return;
    // Compared after CheckNewSize may have adjusted the size: SetBounds(5,5,Width,Height) moves
    // the widget without firing OnResize.
    const bool changed = width != Width || height != Height;
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    if (changed)
        OnResize(this);
}

bool GsWidget::CheckNewSize(int& width, int& height)
{
    int w = width, h = height;
    if (!CanResize(w, h))
        return false;
    int w2 = w, h2 = h;
    // E.g. with AutoSize, a request of 100x40 that CanAutoSize turns into 80x20 is decided by
    // CanResize(80,20); if that accepts, the widget becomes 80x20.
    const bool ok = !AutoSize || (CanAutoSize(w2, h2) && w2 == w && h2 == h) ||
                    CanResize(w2, h2);
    if (ok) {
        width = w2;
        height = h2;
    }
    return ok;
}

void GsWidget::SetAlphaValue(uint8_t value)
{
    AlphaValue = value;
    Invalidate();   // also for the same value
}

void GsWidget::AddChild(GsWidget* child)
{
    if (!child || !child->CanJoin(this, true))
        return;
    if (!Children)
        Children = std::make_unique<std::vector<GsWidget*>>();
    // A child already listed passes CanJoin, because its Parent is this widget, so this check
    // alone keeps it from being listed twice.
    if (std::find(Children->begin(), Children->end(), child) != Children->end())
        return;
    Children->push_back(child);
    child->Parent = this;
}

void GsWidget::RemoveChild(GsWidget* child)
{
    // The widget is not deleted; once it is out of the list, nothing owns it.
    if (!Children || std::find(Children->begin(), Children->end(), child) == Children->end())
        return;
    std::erase(*Children, child);
    if (child->Parent == this)
        child->Parent = nullptr;
    if (Capture == child)
        Capture = nullptr;
    if (CaptureObserver == child)
        CaptureObserver = nullptr;
}

bool GsWidget::IsEligibleTarget(int x, int y)
{
    return !MouseIgnore && Visible && Enabled && HitTest(x, y);
}

GsWidget* GsWidget::ChildAt(int x, int y)
{
    if (!Children)
        return nullptr;
    // The search runs back to front, so among overlapping siblings the one drawn last wins.
    for (auto it = Children->rbegin(); it != Children->rend(); ++it) {
        if ((*it)->IsEligibleTarget(x, y))
            return *it;
    }
    return nullptr;
}

bool GsWidget::IsSelfOrAncestorOf(const GsWidget* widget) const
{
    for (const GsWidget* w = widget; w; w = w->Parent) {
        if (w == this)
            return true;
    }
    return false;
}

void GsWidget::SetCaptureChild(GsWidget* widget)
{
    if (widget == Capture)
        return;
    if (Capture)
        Capture->ReleaseCaptureChild();
    Capture = widget;
}

void GsWidget::ReleaseCaptureChild()
{
    if (!Capture)
        return;
    // Recursion follows the capture chain downwards and stops at a widget that captured itself.
    // E.g. root→A→B with B capturing itself: B clears first, then A, then root.
    if (Capture != this)
        Capture->ReleaseCaptureChild();
    Capture = nullptr;
}

void GsWidget::KeyDown(WORD&, TShiftState) {}
void GsWidget::KeyUp(WORD&, TShiftState) {}

void GsWidget::MouseMove(TShiftState shift, int x, int y)
{
    if (!TakesMouse())
        return;
    // From here on, x and y are in this widget's own coordinates, as the children's Left and Top
    // expect.
    x -= Left;
    y -= Top;
    GsWidget* target = GetCaptureChild();
    // Capture lasts only while the left button is held; a move without it frees the captured child
    // for a fresh hit test.
    if (target && !shift.Contains(ssLeft)) {
        SetCaptureChild(nullptr);
        target = nullptr;
    }
    if (Children) {
        for (auto it = Children->rbegin(); it != Children->rend(); ++it) {
            GsWidget* child = *it;
            if (!target && child->IsEligibleTarget(x, y))
                target = child;
            else if (child != target)
                child->MouseLeave();
        }
    }
    // It is called on every move, but Hovered lets only the first one fire.
    MouseEnter();
    // When a child takes the move, our own DoMouseMove is skipped, and OnMouseMove fires only with
    // woPropagate.
    if (target) {
        target->MouseMove(shift, x, y);
        if (Options.Contains(woPropagate))
            OnMouseMove(this, shift, x, y);
    } else {
        DoMouseMove(shift, x, y);
        OnMouseMove(this, shift, x, y);
    }
}

void GsWidget::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TakesMouse())
        return;
    x -= Left;
    y -= Top;
    GsWidget* target = GetCaptureChild();
    if (!target)
        target = ChildAt(x, y);
    if (target) {
        // Capture is set before forwarding, so the child's own capture chain forms beneath ours
        // during its MouseDown.
        SetCaptureChild(target);
        target->MouseDown(button, shift, x, y);
    }
    if (!target || Options.Contains(woPropagate)) {
        // A press that no child took makes this widget capture itself; MouseUp turns that into a
        // click.
        if (!target)
            SetCaptureChild(this);
        DoMouseDown(button, shift, x, y);
        OnMouseDown(this, button, shift, x, y);
    }
    if (CaptureObserver)
        CaptureObserver->ChildCaptured(GetCaptureChild());
}

void GsWidget::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!TakesMouse())
        return;
    x -= Left;
    y -= Top;
    GsWidget* target = GetCaptureChild();
    if (!target)
        target = ChildAt(x, y);
    if (target) {
        target->MouseUp(button, shift, x, y);
        // Our capture of the child ends only once the child holds no capture of its own. A
        // forwarded release never reaches our own DoMouseUp or OnMouseUp.
        if (!target->HasCaptureChild())
            SetCaptureChild(nullptr);
        return;
    }
    // The release position is not tested, so a press that was dragged off the widget with the left
    // button held still clicks.
    if (button == mbLeft && HasCaptureChild()) {
        if (Options.Contains(woClickOnRelease))
            Click();
        SetCaptureChild(nullptr);
    }
    DoMouseUp(button, shift, x, y);
    OnMouseUp(this, button, shift, x, y);
}

void GsWidget::MouseEnter()
{
    if (Hovered)
        return;
    Hovered = true;
    DoMouseEnter();
    OnMouseEnter(this);
}

void GsWidget::MouseLeave()
{
    if (!Hovered)
        return;
    // Children leave before this widget, and a widget that is not hovered skips its subtree
    // entirely.
    if (Children) {
        for (GsWidget* child : *Children)
            child->MouseLeave();
    }
    SetCaptureChild(nullptr);
    Hovered = false;
    DoMouseLeave();
    OnMouseLeave(this);
}

void GsWidget::CaptureLost()
{
    // Hovered states stay as they are; only captures are cleared, children first.
    if (Children) {
        for (GsWidget* child : *Children)
            child->CaptureLost();
    }
    Capture = nullptr;
    DoCaptureLost();
}

void GsWidget::DoCaptureLost() {}

void GsWidget::Click()
{
    DoClick();
    OnClick(this);
}

void GsWidget::DrawImage(TBitmap* target, const TPoint& point, TBitmap* image)
{
    if (image->GetEmpty())
        return;   // nothing to draw
    MakeOpaque32Bit(image);   // a picture without an alpha channel is an opaque one
    const TRect rect(point.X, point.Y, point.X + image->GetWidth(),
                     point.Y + image->GetHeight());
    const TPoint origin(0, 0);
    // In this case AlphaValue is not applied: the premultiplied pixels replace the target's. Every
    // other case blends with AlphaValue.
    if (target->GetPixelFormat() == pf32bit && AlphaFormat == gafIgnored) {
        PremultiplyAlpha(image);
        CopyBitmapRect(target, rect, image, origin);
        return;
    }
    // A straight image on any target goes through the premultiplied blend too: the software
    // straight blend would write at raw bitmap coordinates, past our origin and clip, and its
    // change of the target's format would drop the DC that holds them.
    if (AlphaFormat != gafPremultiplied)
        PremultiplyAlpha(image);
    BlendPremultipliedClipped(target, rect, image, origin, AlphaValue);
}

}  // namespace gs
