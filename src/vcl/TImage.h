// A picture on its parent: premultiplied 32-bit pictures are blended over what lies beneath
// (copied when every pixel is opaque, which gives the same), others copied; with AutoSize on,
// the control takes the picture's size.
#pragma once

#include <memory>

#include "vcl/TGraphicControl.h"
#include "vcl/TPicture.h"

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);   // 105 by 105, an empty picture
    ~TImage() override;

    TPicture* GetPicture() const { return m_picture.get(); }
    void SetPicture(TPicture* picture) { m_picture->Assign(picture); }

    // A picture that fills the control and is copied, or blended with every alpha at 255.
    // Asked anew each time: scan-line writes report no change.
    bool PaintsOpaque() override;

protected:
    // At run time the size follows the picture, so an empty picture gives 0 by 0.
    bool CanAutoSize(int& width, int& height) override;
    void Paint() override;
    virtual void PictureChanged(TObject* sender);

private:
    std::unique_ptr<TPicture> m_picture;
    bool m_drawing = false;   // no repaint request from inside the paint
};
