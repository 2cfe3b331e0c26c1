// The base of every control: bounds, parent, visibility, text, font, the message path
// (WindowProc, WndProc, Dispatch) and the mouse events with the class library's click order.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
#include <string>

#include "vcl/ControlTypes.h"
#include "vcl/TColor.h"
#include "vcl/TComponent.h"
#include "vcl/TFont.h"
#include "vcl/Types.h"

class TWinControl;

// GCC 12 takes every delete of a control for a mismatch with its new, because the deletion goes
// through the destroying operator delete below; the pairing is right, so the warning is off.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Deleting a control runs BeforeDestruction while the whole object still lives, then the
    // destructors. (A control that is not deleted, e.g. one on the stack, skips that step.)
    static void operator delete(TControl* control, std::destroying_delete_t);
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) { ::operator delete(memory); }   // a failed new

    TWinControl* GetParent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
    void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
    void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
    void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
    // A new size passes CheckNewSize first (CanResize, then the AutoSize rules).
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }

    virtual TRect GetClientRect();
    int GetClientWidth() { return GetClientRect().Width(); }
    int GetClientHeight() { return GetClientRect().Height(); }
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    TPoint ClientToScreen(const TPoint& point);
    TPoint ScreenToClient(const TPoint& point);

    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool GetEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    std::wstring GetCaption() const { return GetText(); }
    void SetCaption(const std::wstring& caption) { SetText(caption); }
    virtual std::wstring GetText() const { return m_text; }
    void SetText(const std::wstring& text);

    // Stored only: no hint window is ever shown.
    const std::wstring& GetHint() const { return m_hint; }
    void SetHint(const std::wstring& hint) { m_hint = hint; }
    bool GetShowHint() const { return m_showHint; }
    void SetShowHint(bool showHint) { m_showHint = showHint; }

    TFont* GetFont() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }
    bool GetParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TAlign GetAlign() const { return m_align; }
    void SetAlign(TAlign align) { m_align = align; }
    bool GetAutoSize() const { return m_autoSize; }
    virtual void SetAutoSize(bool autoSize);

    TControlStyle ControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // True when Paint gives every pixel of the bounds an opaque colour, so nothing beneath
    // needs drawing first: what csOpaque says, unless the control knows better.
    virtual bool PaintsOpaque() { return ControlStyle.Contains(csOpaque); }

    virtual void Invalidate();
    virtual void Update();
    void Repaint() { Invalidate(); Update(); }

    // Sends a message straight to WindowProc and answers its Result.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The message map: handles what this class knows, hands the rest to the base class's
    // Dispatch, and the last of them to DefaultHandler.
    virtual void Dispatch(void* message);
    virtual void DefaultHandler(void* message);

    // True while this control holds the mouse (a graphic control through its parent window).
    bool GetMouseCapture() const;
    void SetMouseCapture(bool capture);

    // Where every message to the control goes first; replaceable, WndProc by default.
    TWndMethod WindowProc;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    // A graphic control's fire as its parent window sees the pointer come over it and leave it
    // (CM_MOUSEENTER, CM_MOUSELEAVE); a windowed control fires them from its own tracking.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

protected:
    friend class TWinControl;

    virtual void WndProc(TMessage& message);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    // CM_MOUSEENTER and CM_MOUSELEAVE: fire OnMouseEnter and OnMouseLeave.
    virtual void MouseEnter();
    virtual void MouseLeave();

    // The size chain of SetBounds: CanResize, then with AutoSize on CanAutoSize through
    // DoCanAutoSize (which keeps the width for alTop/alBottom and the height for alLeft/alRight).
    bool CheckNewSize(int& width, int& height);
    bool DoCanResize(int& width, int& height) { return CanResize(width, height); }
    bool DoCanAutoSize(int& width, int& height);
    virtual bool CanResize(int& width, int& height);
    virtual bool CanAutoSize(int& width, int& height);
    virtual void AdjustSize();
    virtual void Resize();

    // Runs from operator delete before any destructor: marks the control as destroying.
    virtual void BeforeDestruction();

    // Hooks for the changes that the class library reports by component messages.
    virtual void FontChanged(TObject* sender);
    virtual void TextChanged() { Invalidate(); }
    virtual void VisibleChanged();
    virtual void EnabledChanged() { Invalidate(); }
    virtual void ColorChanged() { Invalidate(); }
    virtual void ParentFontChanged();

    // Invalidates the control's rectangle on its parent's window.
    void InvalidateControl(bool erase);
    void StoreBounds(int left, int top, int width, int height);
    // Sets the flag without sizing (a constructor's default).
    void StoreAutoSize(bool autoSize) { m_autoSize = autoSize; }

    std::wstring m_text;

private:
    void DoMouseDown(const TMessage& message, TMouseButton button, TShiftState shift);
    void DoMouseUp(const TMessage& message, TMouseButton button);
    void ButtonDown(TMessage& message, TMouseButton button, TShiftState extra);
    void LeftButtonUp(TMessage& message);

    TWinControl* m_parent = nullptr;   // the parent's child list holds this control
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    std::wstring m_hint;
    bool m_showHint = false;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    TColor m_color = clWindow;
    TAlign m_align = alNone;
    bool m_autoSize = false;
    bool m_clicked = false;   // a left press began on this control
};

// The control that holds the mouse: a graphic control whose parent window has the capture,
// or the windowed control that has it.
TControl* GetCaptureControl();
// Gives the capture to control (its parent window's, for a graphic control); null releases it.
void SetCaptureControl(TControl* control);
