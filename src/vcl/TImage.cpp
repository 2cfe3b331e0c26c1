// Picture size rules and drawing.
#include "vcl/TImage.h"

#include <cstdint>

#include "vcl/UniqueHandle.h"

namespace {

// AND-ing every pixel of a row into 0xFF000000 keeps it only when each alpha byte is 255; a pixel
// 0x80FF0000 leaves 0x80000000 and the scan stops. Callers reach it only after IsBlended, so rows
// hold 32-bit pixels.
bool EveryAlphaOpaque(TBitmap* bitmap)
{
    const int width = bitmap->GetWidth();
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        const auto* pixel = static_cast<const uint32_t*>(bitmap->GetScanLine(y));
        uint32_t alphas = 0xFF000000;
        for (int x = 0; x < width; ++x)
            alphas &= pixel[x];
        if (alphas != 0xFF000000)
            return false;
    }
    return true;
}

// The blended path of Paint: a premultiplied 32-bit picture.
bool IsBlended(const TBitmap* bitmap)
{
    return bitmap->GetPixelFormat() == pf32bit && bitmap->GetAlphaFormat() == afPremultiplied;
}

}  // namespace

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>())
{
    m_picture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
    StoreBounds(0, 0, 105, 105);
}

// Members are destroyed after this body, so the picture's handler is cleared first and cannot
// reach a half-destroyed image.
TImage::~TImage()
{
    m_picture->OnChange = nullptr;
}

bool TImage::CanAutoSize(int& width, int& height)
{
    bool designing = GetComponentState().Contains(csDesigning);
    // At design time an empty picture leaves width and height as they are, keeping the control
    // visible.
    if (designing && (m_picture->GetWidth() <= 0 || m_picture->GetHeight() <= 0))
        return true;
    // Only sides the alignment does not set follow the picture; an alignment not listed here
    // changes neither.
    TAlign align = GetAlign();
    if (align == alNone || align == alLeft || align == alRight)
        width = m_picture->GetWidth();
    if (align == alNone || align == alTop || align == alBottom)
        height = m_picture->GetHeight();
    return true;
}

void TImage::PictureChanged(TObject*)
{
    if (GetAutoSize() && m_picture->GetWidth() > 0 && m_picture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), m_picture->GetWidth(), m_picture->GetHeight());
    // A change reported while Paint runs asks for no further paint.
    if (!m_drawing)
        Invalidate();
}

bool TImage::PaintsOpaque()
{
    TBitmap* bitmap = m_picture->GetBitmap();
    // A bitmap smaller than the control either way leaves the parent showing: 100 by 100 in a 105
    // by 105 image is not opaque.
    if (bitmap->GetEmpty() || bitmap->GetWidth() < GetWidth() || bitmap->GetHeight() < GetHeight())
        return false;
    return !IsBlended(bitmap) || EveryAlphaOpaque(bitmap);
}

void TImage::Paint()
{
    TBitmap* bitmap = m_picture->GetBitmap();
    if (bitmap->GetEmpty())
        return;
    m_drawing = true;
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{m_drawing};
    int width = bitmap->GetWidth();
    int height = bitmap->GetHeight();
    // Opaque pixels blend to themselves: the copy gives the same pixels at a fraction of the cost.
    if (!IsBlended(bitmap) || EveryAlphaOpaque(bitmap)) {
        GetCanvas()->Draw(0, 0, bitmap);
        return;
    }
    HDC target = GetCanvas()->GetHandle();
    UniqueMemDc source(CreateCompatibleDC(target));
    HBITMAP handle = bitmap->GetHandle();
    // Declared after source, select is destroyed first, so the selection ends before the memory DC
    // goes.
    ScopedSelect select(source.Get(), handle);
    if (!select.Succeeded())
        return;
    // Constant alpha 255 with AC_SRC_ALPHA lets each pixel's premultiplied alpha decide the blend;
    // the picture is drawn at its own size, not stretched.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, 0, 0, width, height, source.Get(), 0, 0, width, height, blend);
}
