// The windowless widget: a rectangle with state, children and events that draws into the bitmap
// of its owner control and routes the mouse input that the control forwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/GsAlphaFormat.h"
#include "vcl/ControlTypes.h"
#include "vcl/Events.h"
#include "vcl/Set.h"
#include "vcl/TObject.h"
#include "vcl/Types.h"

class TBitmap;

namespace gs {

class GsCustomControl;

enum GsWidgetOption : uint8_t {
    woOption0,
    woPropagate,        // enable changes reach the children; a child's press or move is ours too
    woOption2,
    woOption3,
    woClickOnRelease,   // a left release that ends our own capture clicks
};
using GsWidgetOptions = Set<GsWidgetOption>;

class GsWidget : public TObject {
public:
    GsWidget() = default;
    // Destroys the children, and leaves the parent's list and capture without this widget.
    ~GsWidget() override;

    GsWidget* CaptureObserver = nullptr;   // not owned; told which child took each press
    GsWidget* Parent = nullptr;            // not owned; its Children hold this widget
    GsWidgetOptions Options{woOption0, woClickOnRelease};
    int Left = 0;                          // in the parent's coordinates
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    bool Enabled = true;
    bool MouseIgnore = false;
    bool AutoSize = true;
    bool TransparentHit = true;
    uint8_t HitAlphaLimit = 40;
    uint8_t AlphaValue = 255;
    GsAlphaFormat AlphaFormat = gafPremultiplied;

    TNotifyEvent OnAfterPaint;
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

    bool Hovered = false;
    GsWidget* Capture = nullptr;   // null, this widget, or the child that took the press
    GsCustomControl* Owner = nullptr;   // not owned; set on a root widget by its control
    std::wstring Text;
    // Owns its widgets; first drawn first (bottom). Made by the first AddChild.
    std::unique_ptr<std::vector<GsWidget*>> Children;

    // (x, y) in the parent's coordinates; right and bottom edges are outside.
    virtual bool HitTest(int x, int y);
    virtual void ChildCaptured(GsWidget* child);
    // Moves the widget into parent's children; refuses itself, its own descendants, and for a
    // root widget of a control any parent.
    virtual void SetParent(GsWidget* parent);
    virtual void SetLeft(int value);
    virtual void SetTop(int value);
    virtual void SetWidth(int value);
    virtual void SetHeight(int value);
    virtual void SetEnabled(bool value);
    virtual void SetVisible(bool value);
    virtual void SetText(const std::wstring& text);
    virtual void SetAutoSize(bool value);
    // rect is (0, 0, Width, Height): the widget's own coordinates.
    virtual void DrawSelf(TBitmap* bitmap, const TRect& rect);
    virtual void DoKeyDown(WORD& key, TShiftState shift);
    virtual void DoKeyUp(WORD& key, TShiftState shift);
    virtual void DoMouseMove(TShiftState shift, int x, int y);   // own coordinates
    virtual void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoMouseLeave();
    virtual void DoMouseEnter();
    virtual void DoClick();
    virtual bool CanAutoSize(int& width, int& height);
    virtual bool CanResize(int& width, int& height);
    // Ends a press of this widget alone when the owner lost the mouse capture; nothing here.
    // No repaint: the owner repaints once for the whole tree.
    virtual void DoCaptureLost();

    void Paint(TBitmap* bitmap) { Draw(bitmap); }
    // Draws through the bitmap canvas's viewport origin and clip, restored before returning.
    void Draw(TBitmap* bitmap);
    void PaintChildren(TBitmap* bitmap);
    // Up to the parent; a root widget repaints its whole owner control.
    void Invalidate();
    void SetBounds(int left, int top, int width, int height);
    bool CheckNewSize(int& width, int& height);
    void SetAlphaValue(uint8_t value);

    // Appends child and makes this its Parent, under SetParent's rules: a widget that has
    // another parent, this widget or one of its ancestors, or a control's root widget is
    // refused (each would be destroyed twice or drawn without end), as is null; a child
    // already listed stays where it is.
    void AddChild(GsWidget* child);
    // Takes child out of the list; it keeps no Parent, and no capture of ours points at it.
    void RemoveChild(GsWidget* child);
    GsWidget* ChildAt(int x, int y);   // own coordinates; the topmost eligible child

    bool HasCaptureChild() const { return Capture != nullptr; }
    GsWidget* GetCaptureChild() const { return Capture == this ? nullptr : Capture; }
    void SetCaptureChild(GsWidget* widget);
    void ReleaseCaptureChild();

    void KeyDown(WORD& key, TShiftState shift);
    void KeyUp(WORD& key, TShiftState shift);
    // (x, y) in the parent's coordinates.
    void MouseMove(TShiftState shift, int x, int y);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void MouseEnter();
    void MouseLeave();
    // The owner control lost the mouse capture to another window: every capture in this
    // subtree goes and every widget's press ends (DoCaptureLost), without repaint requests.
    void CaptureLost();
    void Click();
    bool IsHovered() const { return Hovered; }

    // Draws a 32-bit image at point (widget coordinates) with AlphaFormat and AlphaValue; an
    // image of another format has no alpha channel and is drawn opaque. The image may be
    // converted or premultiplied in place: hand it a scratch copy.
    void DrawImage(TBitmap* target, const TPoint& point, TBitmap* image);

private:
    bool TakesMouse() const { return Enabled && !MouseIgnore && Visible; }
    bool IsEligibleTarget(int x, int y);
    bool IsSelfOrAncestorOf(const GsWidget* widget) const;
    // Whether this widget may become a child of parent; parentless: only when it has no other
    // parent (AddChild), otherwise its current parent is left first (SetParent).
    bool CanJoin(const GsWidget* parent, bool parentless) const;
};

}  // namespace gs
