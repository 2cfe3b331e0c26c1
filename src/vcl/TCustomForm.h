// A top-level window: border style and icons, the colour-keyed transparent colour, the modal
// result, Close with OnClose, OnDestroy, and GetParentForm.
#pragma once

#include "vcl/TWinControl.h"

class TCustomForm : public TWinControl {
public:
    // Hidden, bsSizeable with all border icons, Scaled, clBtnFace; no window yet.
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons GetBorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);

    // Stored only: the form is never scaled.
    bool GetScaled() const { return m_scaled; }
    void SetScaled(bool scaled) { m_scaled = scaled; }
    int GetPixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }

    // On: the window is layered with TransparentColorValue as its colour key.
    bool GetTransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(bool transparent);
    TColor GetTransparentColorValue() const { return m_transparentColorValue; }
    void SetTransparentColorValue(TColor color);

    TModalResult GetModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }

    // OnClose decides (caHide by default); closing the main form ends the message loop and
    // leaves the form alive, any other form is hidden, minimised or destroyed later.
    void Close();

    void Dispatch(void* message) override;

    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;   // before the owned components go

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void UpdateShowing() override;
    void BeforeDestruction() override;
    virtual void DoClose(TCloseAction& action);

private:
    void ApplyLayeredAttributes();

    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    bool m_scaled = true;
    int m_pixelsPerInch = 96;
    bool m_transparentColor = false;
    TColor m_transparentColorValue = clBlack;
    TModalResult m_modalResult = mrNone;
    bool m_destroyFired = false;
};

// The form at the top of control's parent chain, or null when that is no form.
TCustomForm* GetParentForm(TControl* control);
