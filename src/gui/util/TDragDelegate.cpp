// Drag delegates and the move by the platform's caption drag.
#include "gui/util/TDragDelegate.h"

#include <windows.h>

#include "vcl/ContractAssert.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace gs {

TDragDelegate::~TDragDelegate() = default;

void TDragDelegate::Attach(TForm* form, TImage* image)
{
    ContractAssert(!IsAttached(), "!IsAttached()", "src\\gui\\util\\TShapedForm", 27);
    m_image = image;
    m_form = form;
    Hook(image);
}

void TDragDelegate::Detach()
{
    if (!IsAttached())
        return;
    Unhook(m_image);
    m_image = nullptr;
}

TNormalDrag::~TNormalDrag() = default;

void TNormalDrag::Hook(TImage* image)
{
    m_oldMouseDown = image->OnMouseDown;
    image->OnMouseDown = TMouseEvent(this, &TNormalDrag::MouseDownHandler);
}

void TNormalDrag::Unhook(TImage* image)
{
    image->OnMouseDown = m_oldMouseDown;
}

void TNormalDrag::MouseDownHandler(TObject* sender, TMouseButton button, TShiftState shift,
                                   int x, int y)
{
    if (button == mbLeft) {
        // A press on the caption starts the platform's move loop, which returns once the
        // button is released; the image's own capture would keep the loop from starting.
        ReleaseCapture();
        SendMessageW(GetForm()->GetHandle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
    m_oldMouseDown(sender, button, shift, x, y);
}

}  // namespace gs
