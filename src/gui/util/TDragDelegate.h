// Drag delegates: let the user move a form by pressing the mouse on one of its images.
#pragma once

#include "vcl/ControlTypes.h"

class TForm;
class TImage;
class TObject;

namespace gs {

class TDragDelegate {
public:
    TDragDelegate() = default;
    virtual ~TDragDelegate();   // leaves the image hooked: Detach first
    TDragDelegate(const TDragDelegate&) = delete;
    TDragDelegate& operator=(const TDragDelegate&) = delete;

    // A delegate is attached to one image at a time; attaching twice breaks its contract.
    void Attach(TForm* form, TImage* image);
    void Detach();   // the form stays stored
    bool IsAttached() const { return m_image != nullptr; }
    TForm* GetForm() const { return m_form; }

protected:
    virtual void Hook(TImage* image) = 0;
    virtual void Unhook(TImage* image) = 0;

private:
    TImage* m_image = nullptr;
    TForm* m_form = nullptr;
};

// Moves the form through the platform's own move loop while the left button is held.
class TNormalDrag : public TDragDelegate {
public:
    ~TNormalDrag() override;

    void MouseDownHandler(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

protected:
    void Hook(TImage* image) override;
    void Unhook(TImage* image) override;

private:
    TMouseEvent m_oldMouseDown;   // the image's handler before the hook
};

}  // namespace gs
