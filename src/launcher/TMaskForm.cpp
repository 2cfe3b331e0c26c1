// The dimming mask's window.
#include "launcher/TMaskForm.h"

#include "gui/graphics/Image.h"
#include "gui/graphics/PngReader.h"
#include "launcher/ModulePaths.h"
#include "vcl/TBitmap.h"
#include "vcl/TImage.h"
#include "vcl/UniqueHandle.h"

HWND TMaskForm::s_ownerWindow = nullptr;

TMaskForm::TMaskForm(TComponent* owner, int left, int top, int width, int height)
    : TForm(owner)
{
    SetDesignedProperties();
    const std::wstring path = GetImageDir() + L"Monitor\\" + L"popup_black_bg.png";
    m_image.reset(new TImage(this));
    m_image->SetParent(this);
    m_picture = std::make_unique<TBitmap>();
    m_picture->SetPixelFormat(pf32bit);
    LoadPngFile(path, m_picture.get());   // a missing file or decoder leaves it empty

    m_maker.SetClickThrough(false);
    m_maker.SetPerPixelAlpha(true);
    m_maker.SetDraggable(false);
    m_maker.SetConstantAlphaEnabled(true);
    m_maker.SetConstantAlpha(255);
    SetScaled(false);   // the maker stops the program for a scaled form
    m_maker.Attach(m_image.get());   // makes the window, still without a picture

    SetWidth(width);
    SetHeight(height);
    BuildBackground(width, height);
    SetWindowPos(GetHandle(), HWND_TOP, left, top, 0, 0, SWP_NOSIZE);
    CopyOwnerShape();
}

TMaskForm::~TMaskForm() = default;

void TMaskForm::SetDesignedProperties()
{
    SetName(L"MaskForm");
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons{});
    SetCaption(L"MaskForm");
    SetColor(clBlack);   // the maker puts its colour key here
    // Without a border the client area is the whole form; setting the client size itself
    // would make the window before the maker is attached.
    SetBounds(GetLeft(), GetTop(), 488, 281);
    SetDoubleBuffered(true);
    GetFont()->SetName(L"Tahoma");
    GetFont()->SetHeight(-11);
    SetPixelsPerInch(96);
    SetTransparentColorValue(clWhite);
    SetTransparentColor(false);
}

void TMaskForm::BuildBackground(int width, int height)
{
    TBitmap scratch;
    scratch.SetPixelFormat(pf32bit);
    scratch.SetSize(width, height);
    // a plain stretched copy: the alpha bytes come along, nothing is blended
    scratch.GetCanvas()->StretchDraw(TRect(0, 0, width, height), m_picture.get());
    m_image->GetPicture()->SetBitmap(&scratch);   // a copy; the image sizes itself to it
    PremultiplyAlpha(m_image->GetPicture()->GetBitmap());
    m_maker.Refresh();
}

void TMaskForm::CopyOwnerShape()
{
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(GetOwnerWindow(), region.Get()) == ERROR)
        return;   // no shape to copy: the mask stays rectangular
    if (SetWindowRgn(GetHandle(), region.Get(), TRUE))
        region.Release();   // the window owns it now
}

void TMaskForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // Both WS_POPUP and WS_CHILD with a parent handle: a top-level window owned by that
    // window, so it stays above it.
    params.Style |= WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_TOOLWINDOW;   // no task-bar button
    params.WndParent = GetOwnerWindow();
}

void TMaskForm::SetOwnerWindow(HWND window)
{
    s_ownerWindow = window;
}

HWND TMaskForm::GetOwnerWindow()
{
    return s_ownerWindow;
}
