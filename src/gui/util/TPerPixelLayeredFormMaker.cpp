// The layered form maker: its settings live in its window maker, which draws the form.
#include "gui/util/TPerPixelLayeredFormMaker.h"

#include "gui/util/TPerPixelLayeredWindowMaker.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace gs {

// The window maker is built in the initializer list because the base setters reach it at once; its
// colour-key flag starts false, so the change goes through, and with nothing attached yet it is
// only stored.
TPerPixelLayeredFormMaker::TPerPixelLayeredFormMaker()
    : m_windowMaker(std::make_unique<TPerPixelLayeredWindowMaker>())
{
    SetColorKeyEnabled(true);
}

TPerPixelLayeredFormMaker::~TPerPixelLayeredFormMaker()
{
    m_windowMaker.reset();   // before the base puts the form's window procedure back
}

void TPerPixelLayeredFormMaker::Apply(TForm* form, TImage* image)
{
    // The form's own colour follows the key; the window maker then picks per-pixel,
    // constant-alpha, colour-key or plain mode from its settings and the bitmap.
    form->SetColor(GetColorKey());
    // The picture's TBitmap is passed as a graphic; an empty one has no handle, so an alpha or key
    // update leaves the window showing what it showed.
    m_windowMaker->Update(form, image->GetPicture()->GetBitmap());
}

void TPerPixelLayeredFormMaker::Unlayer(TForm* form)
{
    m_windowMaker->Unlayer(form);
}

void TPerPixelLayeredFormMaker::ApplyIfAttached()
{
    // Before Attach, or when Attach failed, a setter only stores its value; Attach draws with
    // whatever was stored.
    if (IsAttached())
        Apply(m_form, m_image);
}

void TPerPixelLayeredFormMaker::SetColorKey(TColor key)
{
    // Keys are compared as 32-bit values, so setting the key it already has neither stores nor
    // redraws.
    if (uint32_t(key) == uint32_t(GetColorKey()))
        return;
    m_windowMaker->SetColorKey(uint32_t(key));
    ApplyIfAttached();
}

TColor TPerPixelLayeredFormMaker::GetColorKey()
{
    return TColor(m_windowMaker->GetColorKey());
}

void TPerPixelLayeredFormMaker::SetColorKeyEnabled(bool enabled)
{
    if (enabled == m_windowMaker->GetColorKeyEnabled())
        return;
    m_windowMaker->SetColorKeyEnabled(enabled);
    ApplyIfAttached();
}

bool TPerPixelLayeredFormMaker::GetColorKeyEnabled() const
{
    return m_windowMaker->GetColorKeyEnabled();
}

void TPerPixelLayeredFormMaker::SetClickThrough(bool clickThrough)
{
    if (clickThrough == m_windowMaker->GetClickThrough())
        return;
    m_windowMaker->SetClickThrough(clickThrough);
    ApplyIfAttached();
}

bool TPerPixelLayeredFormMaker::GetClickThrough() const
{
    return m_windowMaker->GetClickThrough();
}

void TPerPixelLayeredFormMaker::SetConstantAlphaEnabled(bool enabled)
{
    if (enabled == m_windowMaker->GetConstantAlphaEnabled())
        return;
    m_windowMaker->SetConstantAlphaEnabled(enabled);
    ApplyIfAttached();
}

bool TPerPixelLayeredFormMaker::GetConstantAlphaEnabled() const
{
    return m_windowMaker->GetConstantAlphaEnabled();
}

// The value is stored and redrawn even while constant alpha is off; it has no visible effect until
// SetConstantAlphaEnabled(true).
void TPerPixelLayeredFormMaker::SetConstantAlpha(uint8_t alpha)
{
    if (alpha == m_windowMaker->GetConstantAlpha())
        return;
    m_windowMaker->SetConstantAlpha(alpha);
    ApplyIfAttached();
}

uint8_t TPerPixelLayeredFormMaker::GetConstantAlpha() const
{
    return m_windowMaker->GetConstantAlpha();
}

// Per-pixel alpha takes effect only for a 32-bit bitmap, which Attach makes the image's bitmap.
void TPerPixelLayeredFormMaker::SetPerPixelAlpha(bool perPixel)
{
    if (perPixel == m_windowMaker->GetPerPixelAlpha())
        return;
    m_windowMaker->SetPerPixelAlpha(perPixel);
    ApplyIfAttached();
}

}  // namespace gs
