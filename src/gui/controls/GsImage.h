// The image control: a picture shown with per-pixel alpha over what its parent painted beneath
// it, or blended into a container's layer bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/controls/GsAlphaFormat.h"
#include "vcl/TGraphicControl.h"
#include "vcl/TPicture.h"

class TBitmap;

namespace gs {

class GsImage : public TGraphicControl {
public:
    explicit GsImage(TComponent* owner);
    ~GsImage() override;

    TPicture* GetPicture() const { return m_picture.get(); }
    void SetPicture(TPicture* value);   // a copy into the owned picture
    bool GetAlphaChannel() const { return m_alphaChannel; }
    void SetAlphaChannel(bool value);
    bool GetAlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool value);
    uint8_t GetAlphaValue() const { return m_alphaValue; }
    // Repaints only when the value is in use (AlphaBlend on).
    void SetAlphaValue(uint8_t value);

    GsAlphaFormat AlphaFormat = gafPremultiplied;   // read at the next paint; no repaint

    // Copies the picture, without blending, into (0, 0, Width, Height) of bitmap.
    virtual void RenderTo(TBitmap* bitmap);
    // Blends the picture at full opacity into our bounds on a layer whose origin is at the
    // caller's corner; the alpha settings are not used and an image has no children to draw.
    // A picture that is not 32-bit has no alpha: it is drawn opaque, stretched as Paint does.
    virtual void DrawOnLayer(TBitmap* bitmap, bool drawChildren);

    void PictureChanged(TObject* sender);

protected:
    bool CanAutoSize(int& width, int& height) override;
    void Paint() override;

private:
    std::unique_ptr<TPicture> m_picture;
    bool m_alphaChannel = true;
    bool m_alphaBlend = true;
    uint8_t m_alphaValue = 255;
};

}  // namespace gs
