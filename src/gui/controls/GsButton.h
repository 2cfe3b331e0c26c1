// The skinned push button: one picture per state from its appearance, the caption with the
// state's text effect, the size of its Raised picture, and its form's modal result on a click.
#pragma once

#include "gui/controls/GsCustomButton.h"
#include "vcl/ControlTypes.h"

namespace gs {

class GsButtonAppearance;
class GsButtonOuterGlowTextEffect;
class WdgButton;

class GsButton : public GsCustomButton {
public:
    explicit GsButton(TComponent* owner);
    // Frees the root widget before the bases go.
    ~GsButton() override;

    TModalResult ModalResult = mrNone;   // given to the parent form on a click

    // The widget button's own objects; the writers copy into them (the given object stays the
    // caller's).
    GsButtonAppearance* GetAppearance();
    void SetAppearance(GsButtonAppearance* value);
    GsButtonOuterGlowTextEffect* GetTextEffect();
    void SetTextEffect(GsButtonOuterGlowTextEffect* value);

protected:
    GsWidget* CreateWidget() override;
    // Follows the size of the Raised picture.
    bool CanAutoSize(int& width, int& height) override;
    void Click() override;
    // Replaces the control's own font handling: the font becomes the Raised text effect's.
    void FontChanged(TObject* sender) override;

private:
    WdgButton* GetButtonWidget();
};

}  // namespace gs
