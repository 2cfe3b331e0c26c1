// The dimming mask's controller: lays one mask over a form and takes it away again.
#pragma once

class TCustomForm;
class TMaskForm;

class CMaskControl {
public:
    static CMaskControl* Instance();   // made on first use, never freed

    // A new mask over form's window when that window is visible, in place of the current
    // one; over a hidden window nothing changes.
    void Show(TCustomForm* form);
    // Destroys the current mask, when there is one.
    void Hide();

    TMaskForm* GetMask() const { return m_mask; }   // null when there is none

private:
    class MaskWatch;

    CMaskControl();
    ~CMaskControl() = delete;

    // Owned; also owned as a component by the covered form, which may destroy it first.
    TMaskForm* m_mask = nullptr;
    MaskWatch* m_watch;   // lives as long as the controller
};
