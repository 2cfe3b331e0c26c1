// The dimming mask's controller.
#include "launcher/CMaskControl.h"

#include <windows.h>

#include <utility>

#include "launcher/TMaskForm.h"
#include "vcl/TComponent.h"

// Forgets the mask when something else destroys it: the covered form takes its components
// with it, and a pointer kept past that would be used after it was freed.
class CMaskControl::MaskWatch : public TComponent {
public:
    explicit MaskWatch(CMaskControl* control) : TComponent(nullptr), m_control(control) {}

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == m_control->m_mask)
            m_control->m_mask = nullptr;
    }

private:
    CMaskControl* m_control;
};

CMaskControl::CMaskControl() : m_watch(new MaskWatch(this))
{
}

CMaskControl* CMaskControl::Instance()
{
    static CMaskControl* instance = new CMaskControl;
    return instance;
}

void CMaskControl::Show(TCustomForm* form)
{
    TMaskForm::SetOwnerWindow(form->GetHandle());   // makes the window when it has none yet
    HWND owner = TMaskForm::GetOwnerWindow();
    if (!IsWindowVisible(owner))
        return;
    Hide();
    RECT bounds{};
    GetWindowRect(owner, &bounds);   // the outer rectangle, not the client area
    m_mask = new TMaskForm(form, bounds.left, bounds.top, bounds.right - bounds.left,
                           bounds.bottom - bounds.top);
    m_mask->FreeNotification(m_watch);
    ShowWindow(m_mask->GetHandle(), SW_SHOW);
}

void CMaskControl::Hide()
{
    // cleared first: the destruction sends messages that must not find a half-destroyed mask
    delete std::exchange(m_mask, nullptr);
}
