// Shaped-form makers: a borderless form whose whole look is the bitmap of one image on it.
#pragma once

#include <memory>

#include "vcl/ControlTypes.h"
#include "vcl/TColor.h"

class TComponent;
class TForm;
class TImage;

namespace gs {

class TDragDelegate;

// Attached at most once and never detached. The form that holds the maker outlives it; its
// window is still alive while the maker is destroyed, so the window procedure goes back then.
class TShapedFormMaker {
public:
    TShapedFormMaker();
    virtual ~TShapedFormMaker();
    TShapedFormMaker(const TShapedFormMaker&) = delete;
    TShapedFormMaker& operator=(const TShapedFormMaker&) = delete;

    virtual void Apply(TForm* form, TImage* image) = 0;
    virtual void Unlayer(TForm* form) = 0;   // the maker stays attached
    // Makes the form opaque to the class library and sized to the image; a scaled form breaks
    // the maker's contract, a bordered one is only reported.
    virtual void PrepareForm();
    virtual void SetColorKey(TColor key) = 0;
    virtual TColor GetColorKey() = 0;

    // Attaches to image's nearest parent form. False for a null image or an image without a
    // form; attaching twice breaks the maker's contract.
    bool Attach(TImage* image);
    bool IsAttached() const { return m_form && m_image; }
    // Sizes the form to its image again and redraws it from the picture.
    void Refresh();

    void SetDraggable(bool draggable);
    bool GetDraggable() const { return Draggable; }
    TForm* GetForm() const { return m_form; }
    TImage* GetImage() const { return m_image; }

    static TForm* FindParentForm(TImage* image);

    // Set before Attach to let the form erase its background itself.
    bool KeepEraseBackground = false;

protected:
    void AttachDrag();
    void DetachDrag();
    void HookWindowProc();
    void EraseBackgroundProc(TMessage& message);

    TForm* m_form = nullptr;
    TImage* m_image = nullptr;

private:
    class ImageWatch;

    std::unique_ptr<TDragDelegate> m_drag;   // made on first use
    TWndMethod m_oldWindowProc;
    bool m_windowProcHooked = false;
    bool Draggable = true;
    // Tells the destructor whether the image still lives, so its mouse hook can be taken back.
    std::unique_ptr<ImageWatch> m_imageWatch;
};

}  // namespace gs
