// The painter that draws a text over its glow, which has a colour and an offset of its own.
#include "gui/Painter/OuterGlowTextPainter.h"

#include <algorithm>

#include "gui/Painter/SavedFontColor.h"
#include "gui/graphics/Image.h"

namespace {

// Let the templates reach a canvas from either kind of target.
TCanvas* CanvasOf(TCanvas* canvas) { return canvas; }
TCanvas* CanvasOf(TBitmap* bitmap) { return bitmap->GetCanvas(); }

}  // namespace

void TOuterGlowTextPainter::Release()
{
    // The painter must come from new, as CreateOuterGlowTextPainter makes it; nothing may use it
    // after this call.
    delete this;
}

void TOuterGlowTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect,
                                      UINT format, int replace, bool premultiplied)
{
    // All four PaintText overloads defer to Paint, which copies when replace is nonzero and blends
    // otherwise.
    Paint(canvas, text, rect, format, replace, premultiplied);
}

void TOuterGlowTextPainter::PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                      UINT format, int replace, bool premultiplied)
{
    Paint(canvas, text, rect, format, replace, premultiplied);
}

void TOuterGlowTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect,
                                      UINT format, int replace, bool premultiplied)
{
    Paint(bitmap, text, rect, format, replace, premultiplied);
}

void TOuterGlowTextPainter::PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                      UINT format, int replace, bool premultiplied)
{
    Paint(bitmap, text, rect, format, replace, premultiplied);
}

int TOuterGlowTextPainter::CalcTextRect(TCanvas* canvas, const char* text, TRect& rect,
                                        UINT format)
{
    return CalcOffsetRect(canvas, text, rect, format);
}

int TOuterGlowTextPainter::CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect,
                                        UINT format)
{
    return CalcOffsetRect(canvas, text, rect, format);
}

void TOuterGlowTextPainter::BlendText(TCanvas* canvas, const char* text, const TRect& rect,
                                      UINT format, bool premultiplied)
{
    // The Blend and Copy overloads only pick the template for the target and character type.
    BlendTextOf(canvas, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::BlendText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                      UINT format, bool premultiplied)
{
    BlendTextOf(canvas, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::BlendText(TBitmap* bitmap, const char* text, const TRect& rect,
                                      UINT format, bool premultiplied)
{
    BlendTextOf(bitmap, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::BlendText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                      UINT format, bool premultiplied)
{
    BlendTextOf(bitmap, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::CopyText(TCanvas* canvas, const char* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    CopyTextOf(canvas, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::CopyText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    CopyTextOf(canvas, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::CopyText(TBitmap* bitmap, const char* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    CopyTextOf(bitmap, text, rect, format, premultiplied);
}

void TOuterGlowTextPainter::CopyText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    CopyTextOf(bitmap, text, rect, format, premultiplied);
}

TRect TOuterGlowTextPainter::TextBox(const TRect& rect) const
{
    const auto r = static_cast<int>(Radius);
    // Example: rect (0,0,100,40), Radius 5 and Offset (3,2) give (5,5,92,33); Radius 15 on
    // (0,0,40,20) gives a bottom of 5, raised to the top, 15.
    TRect box(rect.Left + r, rect.Top + r, rect.Right - r - Offset.X,
              rect.Bottom - r - Offset.Y);
    if (box.Right < box.Left) box.Right = box.Left;
    if (box.Bottom < box.Top) box.Bottom = box.Top;
    return box;
}

TRect TOuterGlowTextPainter::GlowRect(const TRect& rect) const
{
    // With the same rect and offset this gives (3,2,100,40); the glow painter insets it by Radius
    // to (8,7,95,35), 87 wide like the text box, so the glow text sits Offset away from the text.
    return TRect(rect.Left + Offset.X, rect.Top + Offset.Y, rect.Right, rect.Bottom);
}

template <typename Target, typename Char>
void TOuterGlowTextPainter::Paint(Target* target, const Char* text, const TRect& rect,
                                  UINT format, int replace, bool premultiplied)
{
    if (replace)
        CopyText(target, text, rect, format, premultiplied);
    else
        BlendText(target, text, rect, format, premultiplied);
}

// The base classes' drawing is called by class: the virtual slots would lead back here.
template <typename Target, typename Char>
void TOuterGlowTextPainter::BlendTextOf(Target* target, const Char* text, const TRect& rect,
                                        UINT format, bool premultiplied)
{
    // No glow at radius 0; otherwise glowColor is built with the font and Color only for the glow
    // call, and its scope ends with this block, before the text is drawn.
    if (Radius != 0) {
        SavedFontColor glowColor(CanvasOf(target)->GetFont(), Color);
        // Called with replace 0, so the glow blends over what the target already holds.
        TRadiateTextPainter::PaintText(target, text, GlowRect(rect), format, 0, premultiplied);
    }
    TTextPainter::PaintText(target, text, TextBox(rect), format, 0, premultiplied);
}

template <typename Char>
void TOuterGlowTextPainter::CopyTextOf(TCanvas* canvas, const Char* text, const TRect& rect,
                                       UINT format, bool premultiplied)
{
    if (Radius == 0) {
        // Without a glow only the offset is cut from the right and bottom, the same area the
        // bitmap variant calls textArea.
        TTextPainter::CopyText(canvas, text,
                               TRect(rect.Left, rect.Top, rect.Right - Offset.X,
                                     rect.Bottom - Offset.Y),
                               format, premultiplied);
        return;
    }
    // Checked after the radius-0 case, so that path still passes an empty rectangle on to the base
    // painter.
    if (rect.IsEmpty()) return;
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    const auto r = static_cast<int>(Radius);

    // Both layers are w x h, 32-bit and transparent black, so the glow painter's in-place
    // CopyGlow, chosen by replace 1, can work on this one; the glow rectangle is GlowRect in layer
    // coordinates.
    std::unique_ptr<TBitmap> glow(CreateBlackLayer(w, h));
    glow->GetCanvas()->GetFont()->Assign(canvas->GetFont());
    glow->GetCanvas()->GetFont()->SetColor(Color);
    TRadiateTextPainter::PaintText(glow.get(), text, TRect(Offset.X, Offset.Y, w, h), format,
                                   1, premultiplied);

    std::unique_ptr<TBitmap> layer(CreateBlackLayer(w, h));
    layer->GetCanvas()->GetFont()->Assign(canvas->GetFont());
    // In layer coordinates this box matches TextBox, without the clamp that keeps it from
    // inverting.
    TTextPainter::PaintText(layer.get(), text, TRect(r, r, w - Offset.X - r, h - Offset.Y - r),
                            format, 1, premultiplied);

    if (!premultiplied) PremultiplyAlpha(glow.get());   // the text layer is premultiplied already
    // Text over glow is composed inside the glow layer first; CopyToCanvas then puts the result
    // into the canvas rectangle.
    BlendPremultipliedClipped(glow.get(), TRect(0, 0, w, h), layer.get(), TPoint(0, 0), 255);
    CopyToCanvas(canvas, rect, glow.get(), TPoint(0, 0));
}

template <typename Char>
void TOuterGlowTextPainter::CopyTextOf(TBitmap* bitmap, const Char* text, const TRect& rect,
                                       UINT format, bool premultiplied)
{
    // Only the offset is cut off; the text layer below is placed at this area's top-left corner.
    const TRect textArea(rect.Left, rect.Top, rect.Right - Offset.X, rect.Bottom - Offset.Y);
    if (Radius == 0) {
        TTextPainter::DrawAlphaText(bitmap, text, textArea, format, premultiplied);
        return;
    }
    if (rect.IsEmpty()) return;
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    const auto r = static_cast<int>(Radius);

    TCanvas* canvas = bitmap->GetCanvas();
    // The text goes to its own layer because the in-place glow below fills the bitmap rectangle
    // with its black mask and then the glow, which would wipe out text drawn there first.
    std::unique_ptr<TBitmap> layer(CreateBlackLayer(w, h));
    layer->GetCanvas()->GetFont()->Assign(canvas->GetFont());
    TTextPainter::DrawAlphaText(layer.get(), text,
                                TRect(r, r, w - Offset.X - r, h - Offset.Y - r), format,
                                premultiplied);

    {
        SavedFontColor glowColor(canvas->GetFont(), Color);
        // replace 1 routes to the in-place CopyGlow, which needs the bitmap to be 32-bit.
        TRadiateTextPainter::PaintText(bitmap, text, GlowRect(rect), format, 1, premultiplied);
    }

    // Layer point (r, r) lands at the textArea corner plus r, the same spot TextBox gives when
    // blending.
    BlendPremultipliedClipped(bitmap, textArea, layer.get(), TPoint(0, 0), 255);
}

template <typename Char>
int TOuterGlowTextPainter::CalcOffsetRect(TCanvas* canvas, const Char* text, TRect& rect,
                                          UINT format)
{
    const int height = TRadiateTextPainter::CalcTextRect(canvas, text, rect, format);
    // Example: a glow measure of (0,0,50,20) with Offset (3,2) becomes (0,0,53,22); a zero width
    // or height leaves the rectangle as it is.
    if (rect.Right - rect.Left != 0 && rect.Bottom - rect.Top != 0) {
        rect.Right += Offset.X;
        rect.Bottom += Offset.Y;
    }
    return height;
}

TOuterGlowTextPainter* CreateOuterGlowTextPainter()
{
    // Pair with Release, which deletes it.
    return new TOuterGlowTextPainter;
}

TBitmap* CreateBlackLayer(int width, int height)
{
    auto layer = std::make_unique<TBitmap>();
    layer->SetPixelFormat(pf32bit);
    layer->GetCanvas()->GetBrush()->SetColor(clBlack);   // new pixels take the brush colour
    // The sizes are set after the brush so the area the resize adds is filled black; negative
    // sizes become 0.
    layer->SetWidth(std::max(width, 0));
    layer->SetHeight(std::max(height, 0));
    // Until here the unique_ptr frees the bitmap if a setter throws; release hands ownership to
    // the caller.
    return layer.release();
}
