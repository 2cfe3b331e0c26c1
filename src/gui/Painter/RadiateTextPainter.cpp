// The painter that draws only the glow of a text.
#include "gui/Painter/RadiateTextPainter.h"

#include <algorithm>
#include <utility>

#include "gui/Painter/SavedFontColor.h"
#include "gui/graphics/Image.h"

namespace {

// Let the templates reach a canvas from either kind of target.
TCanvas* CanvasOf(TCanvas* canvas) { return canvas; }
TCanvas* CanvasOf(TBitmap* bitmap) { return bitmap->GetCanvas(); }

// A plane freed with its row count when it goes.
class PlaneOwner {
public:
    // rows must be the count the plane was allocated with, since FreePlane frees that many row
    // arrays.
    PlaneOwner(IntensityPlane plane, uint32_t rows) : m_plane(plane), m_rows(rows) {}
    ~PlaneOwner() { FreePlane(m_plane, m_rows); }
    PlaneOwner(const PlaneOwner&) = delete;
    PlaneOwner& operator=(const PlaneOwner&) = delete;
    IntensityPlane Get() const { return m_plane; }
    // Hands the plane over: it is no longer freed here.
    IntensityPlane Release() { return std::exchange(m_plane, nullptr); }

private:
    IntensityPlane m_plane;
    uint32_t m_rows;
};

// Puts a glow layer over the target: premultiplied through the platform, straight in software.
void Compose(TCanvas* canvas, const TRect& rect, TBitmap* layer, bool premultiplied)
{
    // Both paths draw the whole layer from its origin into rect at a constant alpha of 255.
    if (premultiplied)
        DrawPremultiplied(canvas, rect, layer, TPoint(0, 0), 255);
    else
        DrawStraight(canvas, rect, layer, TPoint(0, 0), 255);
}

void Compose(TBitmap* bitmap, const TRect& rect, TBitmap* layer, bool premultiplied)
{
    if (premultiplied)
        BlendPremultipliedClipped(bitmap, rect, layer, TPoint(0, 0), 255);
    else
        BlendStraightClipped(bitmap, rect, layer, TPoint(0, 0), 255);   // leaves it 24-bit
}

}  // namespace

TRadiateTextPainter::TRadiateTextPainter()
    : m_filterFactory(std::make_unique<OuterGlowFilterFactory>())
{
}

TRadiateTextPainter::~TRadiateTextPainter() = default;

void TRadiateTextPainter::Release()
{
    // The painter must have come from new; nothing may touch it after this call.
    delete this;
}

void TRadiateTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect,
                                    UINT format, int replace, bool premultiplied)
{
    // Each PaintText overload defers to DrawGlow, which copies when replace is nonzero and blends
    // otherwise.
    DrawGlow(canvas, text, rect, format, replace, premultiplied);
}

void TRadiateTextPainter::PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                    UINT format, int replace, bool premultiplied)
{
    DrawGlow(canvas, text, rect, format, replace, premultiplied);
}

void TRadiateTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect,
                                    UINT format, int replace, bool premultiplied)
{
    DrawGlow(bitmap, text, rect, format, replace, premultiplied);
}

void TRadiateTextPainter::PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                    UINT format, int replace, bool premultiplied)
{
    DrawGlow(bitmap, text, rect, format, replace, premultiplied);
}

int TRadiateTextPainter::CalcTextRect(TCanvas* canvas, const char* text, TRect& rect,
                                      UINT format)
{
    return CalcGrownRect(canvas, text, rect, format);
}

int TRadiateTextPainter::CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect,
                                      UINT format)
{
    return CalcGrownRect(canvas, text, rect, format);
}

void TRadiateTextPainter::BlendGlow(TCanvas* canvas, const char* text, const TRect& rect,
                                    UINT format, bool premultiplied)
{
    // The Blend and Copy overloads only pick the template for the target and character type.
    BlendGlowOf(canvas, text, rect, format, premultiplied);
}

void TRadiateTextPainter::BlendGlow(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                    UINT format, bool premultiplied)
{
    BlendGlowOf(canvas, text, rect, format, premultiplied);
}

void TRadiateTextPainter::BlendGlow(TBitmap* bitmap, const char* text, const TRect& rect,
                                    UINT format, bool premultiplied)
{
    BlendGlowOf(bitmap, text, rect, format, premultiplied);
}

void TRadiateTextPainter::BlendGlow(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                    UINT format, bool premultiplied)
{
    BlendGlowOf(bitmap, text, rect, format, premultiplied);
}

void TRadiateTextPainter::CopyGlow(TCanvas* canvas, const char* text, const TRect& rect,
                                   UINT format, bool premultiplied)
{
    CopyGlowOf(canvas, text, rect, format, premultiplied);
}

void TRadiateTextPainter::CopyGlow(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                   UINT format, bool premultiplied)
{
    CopyGlowOf(canvas, text, rect, format, premultiplied);
}

void TRadiateTextPainter::CopyGlow(TBitmap* bitmap, const char* text, const TRect& rect,
                                   UINT format, bool premultiplied)
{
    CopyGlowOf(bitmap, text, rect, format, premultiplied);
}

void TRadiateTextPainter::CopyGlow(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                   UINT format, bool premultiplied)
{
    CopyGlowOf(bitmap, text, rect, format, premultiplied);
}

TBitmap* TRadiateTextPainter::CreateMaskLayer(TCanvas* canvas, const TRect& rect)
{
    // The black fill and white font turn any text drawn on the layer into a white-on-black mask
    // whose luminance GlowPlane reads.
    std::unique_ptr<TBitmap> mask(CreateLayer(canvas, rect));
    TCanvas* maskCanvas = mask->GetCanvas();
    maskCanvas->GetBrush()->SetColor(clBlack);
    maskCanvas->FillRect(TRect(0, 0, mask->GetWidth(), mask->GetHeight()));
    maskCanvas->GetFont()->SetColor(clWhite);
    return mask.release();
}

void TRadiateTextPainter::FillGlowLayer(TBitmap* bitmap, const TRect& rect, bool premultiplied,
                                        TColor color)
{
    if (rect.IsEmpty()) return;
    // The plane must be read before FillRect below paints over the white-on-black text; its row
    // count matches GlowPlane's height because the rectangle is not empty here.
    PlaneOwner plane(GlowPlane(bitmap, rect), rect.Bottom - rect.Top);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(color);   // the fill resolves a system colour
    canvas->FillRect(rect);
    if (premultiplied)
        PremultipliedAlphaFromPlane(bitmap, rect, plane.Get());
    else
        AlphaFromPlane(bitmap, rect, plane.Get());
}

IntensityPlane TRadiateTextPainter::GlowPlane(TBitmap* bitmap, const TRect& rect)
{
    // Example: a 40 x 10 rectangle gives a 10-row, 40-column luminance plane and a glow plane of
    // the same shape; both are owned so that a throw frees them.
    const int w = rect.Right - rect.Left;
    const int h = std::max(rect.Bottom - rect.Top, 0);
    IntensityPlane luminance = nullptr;
    LuminancePlane(bitmap, rect, luminance);
    PlaneOwner source(luminance, h);
    IntensityPlane made = nullptr;
    AllocPlane(made, h, w);
    PlaneOwner glow(made, h);   // freed if building the filter throws

    // Rounded to floats, so the cached kernel lives as long as the two bytes stay the same.
    m_filterFactory->SetSpread(static_cast<float>(Spread * (1.0 / 255)));
    // Example: Spread 128 gives 128/255 ≈ 0.502 and Opacity 255 gives 1.0; the setters clear the
    // cached kernel only when these floats change.
    m_filterFactory->SetOpacity(static_cast<float>(Opacity * (1.0 / 255)));
    const auto r = static_cast<int32_t>(Radius);
    // Equal radii satisfy the factory's square-kernel assertion; a null filter for an oversized
    // radius still goes on to ApplyFilter.
    Filter* filter = m_filterFactory->CreateFilter(r, r);
    ApplyFilter(filter, source.Get(), 0, 0, h, w, glow.Get(), 0, 0);
    // The cached filter survives this call, so the next call with the same radius, spread and
    // opacity reuses its kernel.
    m_filterFactory->ReleaseFilter(filter);
    // The glow plane passes to the caller, while the luminance plane is freed as source goes out
    // of scope.
    return glow.Release();
}

template <typename Target, typename Char>
void TRadiateTextPainter::DrawGlow(Target* target, const Char* text, const TRect& rect,
                                   UINT format, int replace, bool premultiplied)
{
    if (replace)
        CopyGlow(target, text, rect, format, premultiplied);
    else
        BlendGlow(target, text, rect, format, premultiplied);
}

// The text white in the mask's text box, turned into its glow in the target's font colour.
template <typename Target, typename Char>
std::unique_ptr<TBitmap> TRadiateTextPainter::GlowLayer(Target* target, const Char* text,
                                                        const TRect& rect, UINT format,
                                                        bool premultiplied)
{
    // An empty rectangle yields no layer, and both callers then draw nothing.
    if (rect.IsEmpty()) return nullptr;
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    const auto r = static_cast<int>(Radius);
    std::unique_ptr<TBitmap> mask(CreateMaskLayer(CanvasOf(target), rect));
    // The text is inset by Radius on each side in layer coordinates, leaving room for the kernel
    // to spread the glow inside the layer.
    DrawPlainText(mask->GetCanvas(), text, TRect(r, r, w - r, h - r), format);
    // The glow colour is read from the target's font at this moment, so a caller sets that colour
    // to choose the glow's.
    FillGlowLayer(mask.get(), TRect(0, 0, w, h), premultiplied,
                  CanvasOf(target)->GetFont()->GetColor());
    return mask;
}

template <typename Target, typename Char>
void TRadiateTextPainter::BlendGlowOf(Target* target, const Char* text, const TRect& rect,
                                      UINT format, bool premultiplied)
{
    // Blended over the target at rect, premultiplied or straight as asked.
    if (auto layer = GlowLayer(target, text, rect, format, premultiplied))
        Compose(target, rect, layer.get(), premultiplied);
}

template <typename Char>
void TRadiateTextPainter::CopyGlowOf(TCanvas* canvas, const Char* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    // Copied to the canvas at rect rather than blended.
    if (auto layer = GlowLayer(canvas, text, rect, format, premultiplied))
        CopyToCanvas(canvas, rect, layer.get(), TPoint(0, 0));
}

// In place: the rectangle becomes the mask, then its own glow.
template <typename Char>
void TRadiateTextPainter::CopyGlowOf(TBitmap* bitmap, const Char* text, const TRect& rect,
                                     UINT format, bool premultiplied)
{
    if (rect.IsEmpty()) return;
    const auto r = static_cast<int>(Radius);
    TCanvas* canvas = bitmap->GetCanvas();
    // The rectangle's own content is lost: the black fill, then the text in white inset by Radius,
    // form the mask in place.
    canvas->GetBrush()->SetColor(clBlack);
    canvas->FillRect(rect);
    SavedFontColor white(canvas->GetFont(), clWhite);
    DrawPlainText(canvas, text,
                  TRect(rect.Left + r, rect.Top + r, rect.Right - r, rect.Bottom - r), format);
    // The glow colour comes from white.GetSaved(), not from the font, whose colour was set to
    // clWhite for the mask text.
    FillGlowLayer(bitmap, rect, premultiplied, white.GetSaved());
}

template <typename Char>
int TRadiateTextPainter::CalcGrownRect(TCanvas* canvas, const Char* text, TRect& rect,
                                       UINT format)
{
    // Example: Radius 5 turns a measure of (0,0,40,10) into (0,0,50,20), room for the inset on
    // every side; an empty or inverted measure is returned unchanged.
    const int height = TTextPainter::CalcTextRect(canvas, text, rect, format);
    if (rect.Right - rect.Left > 0 && rect.Bottom - rect.Top > 0) {
        const auto grow = static_cast<int>(2 * Radius);
        rect.Right += grow;
        rect.Bottom += grow;
    }
    return height;
}
