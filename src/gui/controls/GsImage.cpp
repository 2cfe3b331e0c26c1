// The image control's settings, sizing and drawing.
#include "gui/controls/GsImage.h"

#include "gui/graphics/Image.h"
#include "vcl/TBitmap.h"

namespace gs {

// The picture is owned, and its OnChange is wired to PictureChanged, so a change to the picture
// refits and repaints the control.
GsImage::GsImage(TComponent* owner)
    : TGraphicControl(owner), m_picture(std::make_unique<TPicture>())
{
    m_picture->OnChange = TNotifyEvent(this, &GsImage::PictureChanged);
}

GsImage::~GsImage()
{
    m_picture->OnChange = nullptr;   // the picture goes before the control's bases
}

// The picture object stays; only value's contents are copied into it.
void GsImage::SetPicture(TPicture* value) { m_picture->Assign(value); }

void GsImage::SetAlphaChannel(bool value)
{
    if (value == m_alphaChannel)
        return;
    m_alphaChannel = value;
    PictureChanged(this);
}

void GsImage::SetAlphaBlend(bool value)
{
    if (value == m_alphaBlend)
        return;
    m_alphaBlend = value;
    PictureChanged(this);
}

void GsImage::SetAlphaValue(uint8_t value)
{
    if (value == m_alphaValue)
        return;
    m_alphaValue = value;
    if (m_alphaBlend)
        PictureChanged(this);
}

// With AutoSize on, the control takes the picture's size at its current place; for example, a
// 32x16 picture makes the control 32x16. A picture with a zero side leaves the bounds unchanged.
void GsImage::PictureChanged(TObject*)
{
    if (GetAutoSize() && m_picture->GetWidth() > 0 && m_picture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), m_picture->GetWidth(), m_picture->GetHeight());
    Invalidate();
}

// At design time an empty picture keeps the current size. Otherwise only the sides that the
// alignment leaves free follow the picture: alNone takes both, alLeft and alRight take the width,
// alTop and alBottom take the height, and any other alignment takes neither.
bool GsImage::CanAutoSize(int& width, int& height)
{
    if (GetComponentState().Contains(csDesigning) &&
        (m_picture->GetWidth() <= 0 || m_picture->GetHeight() <= 0))
        return true;
    const TAlign align = GetAlign();
    if (align == alNone || align == alLeft || align == alRight)
        width = m_picture->GetWidth();
    if (align == alNone || align == alTop || align == alBottom)
        height = m_picture->GetHeight();
    return true;
}

void GsImage::Paint()
{
    TBitmap* bitmap = m_picture->GetBitmap();
    // Nothing is drawn on a zero-sized control or from an empty picture.
    if (GetWidth() <= 0 || GetHeight() <= 0 || bitmap->GetEmpty())
        return;
    const TRect rect(0, 0, GetWidth(), GetHeight());
    const TPoint origin(0, 0);
    // With AlphaChannel on and 32-bit pixels, AlphaBlend off draws at full opacity 255. With
    // AlphaBlend on, m_alphaValue is used, and AlphaFormat chooses between the premultiplied and
    // straight readers.
    if (!m_alphaChannel || bitmap->GetPixelFormat() != pf32bit)
        GetCanvas()->StretchDraw(rect, bitmap);   // the only path that scales
    else if (!m_alphaBlend)
        DrawStraight(GetCanvas(), rect, bitmap, origin, 255);
    else if (AlphaFormat == gafPremultiplied)
        DrawPremultiplied(GetCanvas(), rect, bitmap, origin, m_alphaValue);
    else
        DrawStraight(GetCanvas(), rect, bitmap, origin, m_alphaValue);
}

// Unlike the other RenderTo methods, this one does not resize bitmap.
void GsImage::RenderTo(TBitmap* bitmap)
{
    CopyBitmapRect(bitmap, TRect(0, 0, GetWidth(), GetHeight()), m_picture->GetBitmap(),
                   TPoint(0, 0));
}

void GsImage::DrawOnLayer(TBitmap* bitmap, bool)
{
    TBitmap* picture = m_picture->GetBitmap();
    if (picture->GetEmpty() || GetWidth() <= 0 || GetHeight() <= 0)
        return;   // nothing to blend
    // bounds is our place in the layer, which is in the parent's coordinates.
    const TRect bounds(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight());
    if (picture->GetPixelFormat() == pf32bit) {
        BlendPremultipliedClipped(bitmap, bounds, picture, TPoint(0, 0), 255);
        return;
    }
    // No alpha channel: an opaque picture, stretched over our bounds as Paint draws it.
    TBitmap stretched;
    // The stretch goes through a 24-bit bitmap of our own size, which is then made 32-bit opaque
    // so that the same blend can take it.
    stretched.SetPixelFormat(pf24bit);
    stretched.SetSize(GetWidth(), GetHeight());
    stretched.GetCanvas()->StretchDraw(TRect(0, 0, GetWidth(), GetHeight()), picture);
    MakeOpaque32Bit(&stretched);
    BlendPremultipliedClipped(bitmap, bounds, &stretched, TPoint(0, 0), 255);
}

}  // namespace gs
