// What a composer asks of a control that it draws into a bitmap of its own.
#pragma once

class TBitmap;

namespace gs {

class GsComponent {
public:
    // Draws the control alone into bitmap, which is sized to the control.
    virtual void RenderTo(TBitmap* bitmap) = 0;
    // Draws the control at its place into its parent's bitmap, whose canvas origin the caller
    // has put at the parent's top-left corner.
    virtual void DrawOnLayer(TBitmap* bitmap, bool drawChildren) = 0;

protected:
    ~GsComponent() = default;   // controls are freed as controls, never through this face
};

}  // namespace gs
