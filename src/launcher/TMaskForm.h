// The dimming mask's window: the mask picture stretched over the covered window's rectangle,
// shown as a per-pixel-alpha layered window owned by the covered window and cut to its shape.
#pragma once

#include <windows.h>

#include <memory>

#include "gui/util/TPerPixelLayeredFormMaker.h"
#include "vcl/TForm.h"

class TBitmap;
class TImage;

class TMaskForm : public TForm {
public:
    // Covers the window rectangle given in screen coordinates. owner is the covered form; its
    // window must be stored with SetOwnerWindow first, since the mask's window is made here.
    TMaskForm(TComponent* owner, int left, int top, int width, int height);
    ~TMaskForm() override;

    // Stretches the picture to width by height and shows it on the window.
    void BuildBackground(int width, int height);

    // One owner window for every mask.
    static void SetOwnerWindow(HWND window);
    static HWND GetOwnerWindow();

    TImage* GetImage() const { return m_image.get(); }

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void SetDesignedProperties();
    void CopyOwnerShape();

    // Destroyed in reverse order: the picture, the image, then the maker.
    gs::TPerPixelLayeredFormMaker m_maker;
    std::unique_ptr<TImage> m_image;      // the only control; its picture is the window's look
    std::unique_ptr<TBitmap> m_picture;   // the file as read, straight alpha

    static HWND s_ownerWindow;
};
