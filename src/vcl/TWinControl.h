// A control with a window: the handle made on first need from a virtual CreateParams, the
// window procedure (always through WindowProc), child controls, the routing of the mouse to
// graphic children and their painting, focus and keys.
#pragma once

#include <windows.h>

#include <vector>

#include "vcl/TControl.h"

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    // Destroys the child controls, then the window: by then the derived parts are gone, and
    // C++ sends what the window still receives to this class's handlers only.
    ~TWinControl() override;

    // The window, made when first asked for (with the parent's before it).
    HWND GetHandle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    void HandleNeeded();
    void DestroyHandle();

    // Graphic controls first, then windowed ones, each in the order they joined.
    int GetControlCount() const { return int(m_controls.size() + m_winControls.size()); }
    TControl* GetControl(int index) const;
    // The topmost visible (and enabled, unless allowDisabled) graphic child under point.
    TControl* ControlAtPos(const TPoint& point, bool allowDisabled) const;

    void SetBounds(int left, int top, int width, int height) override;
    TRect GetClientRect() override;
    std::wstring GetText() const override;

    bool GetDoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered) { m_doubleBuffered = doubleBuffered; }
    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop) { m_tabStop = tabStop; }

    void Invalidate() override;
    void Update() override;
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;

    void Dispatch(void* message) override;
    void DefaultHandler(void* message) override;

    // Paints the visible graphic children from first (all when null) in order, each with the
    // DC's origin at its corner and clipped to it.
    void PaintControls(HDC dc, TControl* first);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    friend class TControl;
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);

    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateHandle();
    void WndProc(TMessage& message) override;
    // Draws the control's own content into dc; the base draws nothing (the erase did).
    virtual void PaintWindow(HDC dc);
    void PaintHandler(HDC dc);

    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(wchar_t& key);
    virtual void DoEnter();
    virtual void DoExit();

    // Only a window sizes itself (so a constructor that turns AutoSize on asks no derived
    // CanAutoSize); before that, SetBounds sizes it.
    void AdjustSize() override;
    void FontChanged(TObject* sender) override;
    void TextChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    // Shows or hides the window as Visible says; forms activate, children do not.
    virtual void UpdateShowing();
    // Reads the window's place back after the system moved or sized it.
    void UpdateBounds();

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

private:
    LRESULT MainWndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    bool IsControlMouseMsg(TMessage& message);
    // Leaves the graphic child the pointer was over and enters control (null: none).
    void SetMouseControl(TControl* control);
    void WMPaint(TMessage& message);
    void PaintDoubleBuffered();
    void WMEraseBkgnd(TMessage& message);
    // Whether a visible graphic child paints every pixel of the client opaque.
    bool ClientCoveredOpaque();
    void WMPrintClient(TMessage& message);
    bool DoKey(TMessage& message);

    HWND m_handle = nullptr;
    std::vector<TControl*> m_controls;      // graphic children
    std::vector<TWinControl*> m_winControls;
    // The graphic child (enabled or not) under the pointer as the last mouse move placed it;
    // null over none of them and once the pointer left the window.
    TControl* m_mouseControl = nullptr;
    bool m_doubleBuffered = false;
    bool m_tabStop = false;
};

// The control whose window this is, when the window is one of ours.
TWinControl* FindControl(HWND window);
