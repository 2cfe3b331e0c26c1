// The windowed base of the skinned controls: hosts one root widget, forwards the mouse, key,
// focus and enable events to it, tracks entering, leaving and resting of the pointer (which
// drives the auto-repeat of a held button) and paints through an off-screen bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/controls/GsAlphaFormat.h"
#include "vcl/TCustomControl.h"

class TBitmap;

namespace gs {

class GsWidget;

class GsCustomControl : public TCustomControl {
public:
    explicit GsCustomControl(TComponent* owner);
    ~GsCustomControl() override;

    // The root widget, made by CreateWidget on first use and owned by this control.
    GsWidget* GetWidget();

    // When true, a held button's mouse-down repeats while the pointer rests on the control.
    bool Repeated = false;
    // OnMouseEnter and OnMouseLeave are TControl's: fired on entering (with no left press of
    // ours under way) and when the system reports that the pointer left the window.
    GsAlphaFormat AlphaFormat = gafDefined;   // declared only; the drawing does not read it

    // The background picture the owner shares, in the parent's client coordinates.
    TBitmap* GetInputBkgnd() const { return m_inputBkgnd; }

    // Draws the whole control into bitmap, which takes the control's size (not its format).
    virtual void RenderTo(TBitmap* bitmap);
    // Draws the control into a parent's layer bitmap whose origin is at the parent's corner.
    virtual void DrawOnLayer(TBitmap* bitmap, bool drawChildren, bool force) = 0;
    // (x, y) in client coordinates; the right and bottom edges are outside.
    virtual bool HitTest(int x, int y);
    // Takes the root widget's size; bound as the widget's OnResize.
    virtual void SizeToWidget(TObject* sender);

    void SetEnabled(bool value) override;
    void Dispatch(void* message) override;

    // Asks the system for a leave report and, with Repeated, one hover report after the
    // repeat interval.
    void TrackMouse();

    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }     // left press under way, capture held
    bool IsKeyDown() const { return m_keyDown; }     // Space or Enter down
    uint32_t GetRepeatInterval() const { return m_repeatInterval; }

protected:
    // Draws the content into bitmap and, with toCanvas, puts it on the canvas at (0, 0).
    virtual void DrawContent(TBitmap* bitmap, bool toCanvas) = 0;
    // Runs instead of the system's background erase; nothing here.
    virtual void DoEraseBackground() {}
    // Makes the root widget; a concrete control must give one.
    virtual GsWidget* CreateWidget() { return nullptr; }
    // Frees the root widget; a concrete control's destructor calls it before the bases run.
    void FreeWidget();

    void WndProc(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;

    void WMMouseHover(TMessage& message);
    void WMMouseLeave(TMessage& message);
    // The capture went to another window: every widget's press ends.
    void CaptureLost();

    TBitmap* m_inputBkgnd = nullptr;   // not owned: the owner keeps it alive

private:
    std::unique_ptr<GsWidget> m_widget;
    bool m_hovered = false;
    bool m_keyDown = false;
    bool m_pressed = false;
    bool m_releasingCapture = false;   // a left release is giving up our capture itself
    uint32_t m_repeatInterval = 200;   // milliseconds of rest before the next hover report
};

}  // namespace gs
