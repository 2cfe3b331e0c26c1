// Form window styles, the colour key, closing and the form's destruction order.
#include "vcl/TCustomForm.h"

#include "vcl/TApplication.h"

namespace {

// Posted to the form's own window and handled in Dispatch after the messages already queued.
constexpr UINT CM_RELEASE = 0xB000 + 33;   // posted by a form that frees itself on close

}  // namespace

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // A form accepts child controls.
    ControlStyle << csAcceptsControls;
    SetVisible(false);   // no window exists yet, so this only records it
    SetColor(clBtnFace);
    // The default size is stored directly, so the size chain, invalidation and Resize are skipped.
    StoreBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::BeforeDestruction()
{
    TWinControl::BeforeDestruction();
    // OnDestroy fires at most once, even if BeforeDestruction runs again.
    if (!m_destroyFired) {
        m_destroyFired = true;
        OnDestroy(this);
    }
}

void TCustomForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // A form is not a child window, and its visibility is applied by CreateWnd rather than by the
    // style.
    params.Style &= ~DWORD(WS_CHILD | WS_GROUP | WS_TABSTOP | WS_VISIBLE);
    params.WindowClassStyle = CS_DBLCLKS;
    if (!GetParent()) {
        params.WndParent = nullptr;
        // The main form has its own task-bar button; the others are owned by it.
        TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
        if (Application && Application->GetMainFormOnTaskBar()) {
            // The main form, or any parentless form while there is no main form yet, gets its own
            // task-bar button. Other forms are owned by the main form's window, but only when that
            // window already exists.
            if (!main || main == this)
                params.ExStyle |= WS_EX_APPWINDOW;
            else if (main->HandleAllocated())
                params.WndParent = main->GetHandle();
        }
    }
    switch (m_borderStyle) {
    case bsNone:
        if (!GetParent())
            params.Style |= WS_POPUP;
        break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // Minimize and maximize boxes are added only for these three border styles. Dialog and
    // tool-window styles never get them.
    if (m_borderStyle == bsNone || m_borderStyle == bsSingle || m_borderStyle == bsSizeable) {
        if (m_borderIcons.Contains(biMinimize))
            params.Style |= WS_MINIMIZEBOX;
        if (m_borderIcons.Contains(biMaximize))
            params.Style |= WS_MAXIMIZEBOX;
    }
    if (m_borderIcons.Contains(biSystemMenu))
        params.Style |= WS_SYSMENU;
    // The layered style is set at creation. The colour key itself is applied in CreateWnd, once
    // the handle exists.
    if (m_transparentColor)
        params.ExStyle |= WS_EX_LAYERED;
}

void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    if (m_transparentColor)
        ApplyLayeredAttributes();
    if (GetVisible())
        ShowWindow(GetHandle(), SW_SHOW);
}

void TCustomForm::UpdateShowing()
{
    // Showing a form calls GetHandle, while hiding one only touches a handle that already exists.
    if (GetVisible())
        ShowWindow(GetHandle(), SW_SHOW);
    else if (HandleAllocated())
        ShowWindow(GetHandle(), SW_HIDE);
}

// Border style and icons take effect when the window is made.
void TCustomForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
}

void TCustomForm::SetBorderIcons(TBorderIcons icons)
{
    m_borderIcons = icons;
}

void TCustomForm::SetTransparentColor(bool transparent)
{
    if (transparent == m_transparentColor)
        return;
    m_transparentColor = transparent;
    // Without a handle, the change waits for CreateParams and CreateWnd.
    if (HandleAllocated())
        ApplyLayeredAttributes();
}

void TCustomForm::SetTransparentColorValue(TColor color)
{
    if (color == m_transparentColorValue)
        return;
    m_transparentColorValue = color;
    if (HandleAllocated() && m_transparentColor)
        ApplyLayeredAttributes();
}

void TCustomForm::ApplyLayeredAttributes()
{
    HWND window = GetHandle();
    LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    if (m_transparentColor) {
        if (!(exStyle & WS_EX_LAYERED))
            SetWindowLongW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        // Alpha 255 with LWA_COLORKEY leaves every pixel opaque except those of the key colour.
        // ColorToRGB turns a system colour into its current RGB.
        SetLayeredWindowAttributes(window, ColorToRGB(m_transparentColorValue), 255, LWA_COLORKEY);
    } else if (exStyle & WS_EX_LAYERED) {
        SetWindowLongW(window, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
        // Removing the layered style is followed by a full redraw of the frame, the client area
        // and the children.
        RedrawWindow(window, nullptr, nullptr,
                     RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void TCustomForm::Close()
{
    // caHide is the default, and OnClose may change it. caNone cancels the close.
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // For the main form, any action except caNone ends the application loop instead.
    if (Application && Application->GetMainForm() == this) {
        Application->Terminate();   // the loop ends; the form stays until its owner frees it
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize:
        if (HandleAllocated())
            ShowWindow(GetHandle(), SW_MINIMIZE);
        break;
    case caFree:
        // freed once the messages already queued for it are handled
        PostMessageW(GetHandle(), CM_RELEASE, 0, 0);
        break;
    default: break;
    }
}

void TCustomForm::DoClose(TCloseAction& action)
{
    OnClose(this, action);
}

void TCustomForm::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    switch (m.Msg) {
    case WM_CLOSE: Close(); return;   // the window stays; Close decides what happens
    // The inherited destroying operator delete runs BeforeDestruction, and so OnDestroy, before
    // any destructor.
    case CM_RELEASE: delete this; return;
    default: TWinControl::Dispatch(message);
    }
}

TCustomForm* GetParentForm(TControl* control)
{
    if (!control)
        return nullptr;
    // Climbs to the topmost parent. The result is null when that control is not a form.
    while (control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TCustomForm*>(control);
}
