// Attaching a shaped-form maker: the form's checks and size, the drag and the erase hook.
#include "gui/util/TShapedFormMaker.h"

#include "gui/util/TDragDelegate.h"
#include "vcl/ContractAssert.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TComponent.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace gs {

// An ownerless component that asks the image for its free notification, so it learns when the
// image is destroyed before the maker is.
class TShapedFormMaker::ImageWatch : public TComponent {
public:
    explicit ImageWatch(TImage* image) : TComponent(nullptr), m_image(image)
    {
        image->FreeNotification(this);
    }
    ~ImageWatch() override
    {
        // After the image is gone its pointer is null, so a destroyed image is never asked to drop
        // the notification.
        if (m_image)
            m_image->RemoveFreeNotification(this);
    }
    bool ImageAlive() const { return m_image != nullptr; }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // Only the watched image's removal clears the pointer; other components' notifications
        // pass through the base alone.
        if (operation == opRemove && component == m_image)
            m_image = nullptr;
    }

private:
    TImage* m_image;
};

TShapedFormMaker::TShapedFormMaker() = default;

TShapedFormMaker::~TShapedFormMaker()
{
    // The delegate's destruction leaves the image hooked; a live image would call into it.
    if (m_drag && m_imageWatch && m_imageWatch->ImageAlive())
        m_drag->Detach();
    m_drag.reset();
    // Only a hooked procedure is put back, and it is the one saved by HookWindowProc.
    if (m_windowProcHooked)
        m_form->WindowProc = m_oldWindowProc;
}

bool TShapedFormMaker::Attach(TImage* image)
{
    ContractAssert(!IsAttached(), "!IsAttached()", "src\\gui\\util\\TShapedForm", 403);
    if (!image)
        return false;
    m_form = FindParentForm(image);
    if (!m_form)
        return false;
    m_image = image;
    // The watch is made as soon as the image is stored, so the destructor can tell whether the
    // image still lives.
    m_imageWatch = std::make_unique<ImageWatch>(image);
    // The form is sized to the image before the bitmap is changed and the first Apply.
    PrepareForm();
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    // 32 bits lets per-pixel alpha be used; tmAuto makes the transparent colour the one the bitmap
    // reports.
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetTransparentMode(tmAuto);
    SetColorKey(bitmap->GetTransparentColor());   // already attached: a new key applies now
    if (Draggable)
        AttachDrag();
    // KeepEraseBackground is read only here, so setting it after Attach changes nothing.
    if (!KeepEraseBackground)
        HookWindowProc();
    // This Apply draws the form even when the new key equalled the old one and SetColorKey did
    // nothing.
    Apply(m_form, image);
    return true;
}

void TShapedFormMaker::Refresh()
{
    if (!IsAttached())
        return;
    PrepareForm();
    Apply(m_form, m_image);
}

void TShapedFormMaker::PrepareForm()
{
    m_form->ControlStyle << csOpaque;
    // A bordered form only gets a message box; a scaled form gets one and then fails the contract.
    if (m_form->GetBorderStyle() != bsNone)
        ShowMessageBox(nullptr, L"BorderStyle is not set to bsNone", m_form->GetName(), MB_OK);
    if (m_form->GetScaled()) {
        ShowMessageBox(nullptr, L"Scaled is not set to false", m_form->GetName(), MB_OK);
        ContractFailed("m_form->Scaled == false", "src\\gui\\util\\TShapedForm", 503);
    }
    // AutoSize gives the image its picture's size, so the client area matches the bitmap exactly.
    m_image->SetAutoSize(true);
    m_form->SetClientWidth(m_image->GetWidth());
    m_form->SetClientHeight(m_image->GetHeight());
}

void TShapedFormMaker::SetDraggable(bool draggable)
{
    if (draggable == Draggable)
        return;
    Draggable = draggable;
    if (!IsAttached())
        return;
    // The delegate is kept after Detach and attached again on the next true, since it is made only
    // once.
    if (draggable)
        AttachDrag();
    else
        DetachDrag();
}

TForm* TShapedFormMaker::FindParentForm(TImage* image)
{
    if (!image)
        return nullptr;
    // The search starts at the image's parent and returns the first TForm, the nearest one.
    for (TWinControl* parent = image->GetParent(); parent; parent = parent->GetParent()) {
        if (auto* form = dynamic_cast<TForm*>(parent))
            return form;
    }
    return nullptr;
}

void TShapedFormMaker::AttachDrag()
{
    if (!m_drag)
        m_drag = std::make_unique<TNormalDrag>();
    m_drag->Attach(m_form, m_image);
}

void TShapedFormMaker::DetachDrag()
{
    if (m_drag)
        m_drag->Detach();
}

void TShapedFormMaker::HookWindowProc()
{
    // The saved procedure gets every message but WM_ERASEBKGND and is restored by the destructor.
    m_oldWindowProc = m_form->WindowProc;
    m_form->WindowProc = TWndMethod(this, &TShapedFormMaker::EraseBackgroundProc);
    m_windowProcHooked = true;
}

void TShapedFormMaker::EraseBackgroundProc(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;   // nobody paints the form: the layered update shows the picture
        return;
    }
    // Every other message goes to the procedure the form had before the hook.
    m_oldWindowProc(message);
}

}  // namespace gs
