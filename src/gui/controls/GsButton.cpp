// The skinned push button over a widget button.
#include "gui/controls/GsButton.h"

#include "gui/controls/GsButtonAppearance.h"
#include "gui/controls/GsButtonOuterGlowTextEffect.h"
#include "gui/controls/WdgButton.h"
#include "vcl/ContractAssert.h"
#include "vcl/TBitmap.h"
#include "vcl/TCustomForm.h"

namespace gs {

GsButton::GsButton(TComponent* owner) : GsCustomButton(owner)
{
    GsWidget* widget = GetWidget();   // from now on the widget exists
    // The widget's resize event now calls this control's SizeToWidget.
    widget->OnResize = TNotifyEvent(this, &GsCustomControl::SizeToWidget);
    widget->Owner = this;
    // From here on a font change runs FontChanged, which copies the font into the Raised text
    // effect.
    GetFont()->OnChange = TNotifyEvent(this, &GsButton::FontChanged);
}

GsButton::~GsButton()
{
    // Frees the widget while the object is still a GsButton, before the base destructors run.
    FreeWidget();
}

GsWidget* GsButton::CreateWidget()
{
    return new WdgButton;
}

WdgButton* GsButton::GetButtonWidget()
{
    auto* widget = dynamic_cast<WdgButton*>(GetWidget());
    // Stops on a widget that is not a WdgButton; CreateWidget here makes only WdgButton.
    ContractAssert(widget != nullptr, "dynamic_cast<WdgButton*>(GetWidget())",
                   "src\\gui\\controls\\GsButton", __LINE__);
    return widget;
}

GsButtonAppearance* GsButton::GetAppearance() { return GetButtonWidget()->GetAppearance(); }
void GsButton::SetAppearance(GsButtonAppearance* value) { GetAppearance()->Assign(value); }
GsButtonOuterGlowTextEffect* GsButton::GetTextEffect() { return GetButtonWidget()->GetTextEffect(); }
void GsButton::SetTextEffect(GsButtonOuterGlowTextEffect* value) { GetTextEffect()->Assign(value); }

bool GsButton::CanAutoSize(int& width, int& height)
{
    TBitmap* raised = GetAppearance()->GetRaised();
    // The control already has the picture's size, so false asks for no change and leaves width and
    // height as given.
    if (raised->GetWidth() == GetWidth() && raised->GetHeight() == GetHeight())
        return false;
    width = raised->GetWidth();
    height = raised->GetHeight();
    return true;
}

void GsButton::Click()
{
    // The form's modal result is set before OnClick runs; a button with no parent form only fires
    // OnClick.
    if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(ModalResult);
    GsCustomButton::Click();   // OnClick
}

void GsButton::FontChanged(TObject*)
{
    // Only Raised takes the font; the other states' effects copy Raised when first made and do not
    // follow later changes.
    GetTextEffect()->GetRaised()->SetFont(GetFont());
}

}  // namespace gs
