// The text painter interface, plain text painting and the plane-to-alpha writers.
#include "gui/Painter/TextPainter.h"

#include <algorithm>
#include <cmath>

#include "gui/graphics/Image.h"
#include "vcl/ContractAssert.h"

namespace {

// The source name that the pixel-format assertions below report.
constexpr const char* PainterSource = "src\\gui\\Painter\\TextPainter";

// Both overloads pass -1 as the length, so the text must end with a null character, and DrawText
// measures it up to there.
int DrawTextOf(HDC dc, const char* text, RECT* rect, UINT format)
{
    return DrawTextA(dc, text, -1, rect, format);
}

int DrawTextOf(HDC dc, const wchar_t* text, RECT* rect, UINT format)
{
    return DrawTextW(dc, text, -1, rect, format);
}

// Every caller here works on 32-bit bitmaps, so each pixel is 4 bytes: colour in bytes 0 to 2 and
// alpha in byte 3.
uint8_t* Row(TBitmap* bitmap, int y)
{
    return static_cast<uint8_t*>(bitmap->GetScanLine(y));
}

// The rectangle cut to the bitmap (empty when none of it lies inside).
TRect InsideBitmap(TBitmap* bitmap, const TRect& rect)
{
    // Each edge is clamped to the bitmap: a rect of (-5, 2, 30, 10) on a 20 by 8 bitmap becomes
    // (0, 2, 20, 8).
    TRect inside(std::max(rect.Left, 0), std::max(rect.Top, 0),
                 std::min(rect.Right, bitmap->GetWidth()),
                 std::min(rect.Bottom, bitmap->GetHeight()));
    // When the rect lies wholly outside, a clamped edge can cross its opposite; pulling it back
    // gives a zero width or height, so loops over it run no times. Left 25 and Right 30 on width
    // 20 gives Right 20, then 25.
    if (inside.Right < inside.Left) inside.Right = inside.Left;
    if (inside.Bottom < inside.Top) inside.Bottom = inside.Top;
    return inside;
}

template <typename Char>
int DrawPlainTextOf(TCanvas* canvas, const Char* text, const TRect& rect, UINT format)
{
    RECT r = rect;   // the caller's rectangle stays as it was
    HDC dc = canvas->GetHandle();
    // Transparent mode leaves the area around the glyphs untouched; the mode stays set on the
    // canvas's DC after the call.
    SetBkMode(dc, TRANSPARENT);
    // Returns DrawText's result: the height of the drawn text, or 0 when drawing fails.
    return DrawTextOf(dc, text, &r, format);
}

template <typename Char>
void DrawAlphaTextOf(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format)
{
    // The loop below writes 4-byte pixels byte by byte, so any other pixel format is refused here.
    ContractAssert(bitmap->GetPixelFormat() == pf32bit, "bitmap->PixelFormat == pf32bit",
                PainterSource, 220);
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    // An empty or inverted rectangle draws nothing and leaves the bitmap untouched.
    if (w <= 0 || h <= 0) return;
    // A scratch bitmap the size of the rectangle with a copy of the bitmap canvas's font; it holds
    // the glyph coverage and is freed on return.
    std::unique_ptr<TBitmap> mask(TTextPainter::CreateLayer(bitmap->GetCanvas(), rect));

    // The fill resolves a system colour; its pixels are read back as the layer's colour.
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(canvas->GetFont()->GetColor());
    // The whole rectangle takes the font colour, whether or not it lies inside the bitmap; the
    // loop below then scales it by coverage.
    canvas->FillRect(rect);

    TCanvas* maskCanvas = mask->GetCanvas();
    // White text on black: each mask byte then reads as coverage, 0 with no ink, 255 under a full
    // stroke, and values in between at antialiased edges.
    maskCanvas->GetFont()->SetColor(static_cast<TColor>(0xFFFFFF));
    maskCanvas->GetBrush()->SetColor(static_cast<TColor>(0));
    maskCanvas->FillRect(TRect(0, 0, w, h));
    // Drawn at the mask's origin, so mask pixel (x - rect.Left, y - rect.Top) matches bitmap pixel
    // (x, y).
    TTextPainter::DrawPlainText(maskCanvas, text, TRect(0, 0, w, h), format);
    // GDI may batch drawing, so it is flushed before the mask's and the bitmap's scan lines are
    // read directly.
    GdiFlush();

    const TRect inside = InsideBitmap(bitmap, rect);
    for (int y = inside.Top; y < inside.Bottom; ++y) {
        const uint8_t* coverage = Row(mask.get(), y - rect.Top);
        uint8_t* pixel = Row(bitmap, y) + inside.Left * 4;
        for (int x = inside.Left; x < inside.Right; ++x, pixel += 4) {
            // Coverage comes from the mask's first colour byte; the text is white, so all three
            // colour bytes agree.
            const int a = coverage[(x - rect.Left) * 4];
            // Premultiplies the font colour by coverage with integer division: a channel of 200
            // under coverage 128 gives 200 * 128 / 255 = 100, and alpha becomes 128.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(pixel[c] * a / 255);
            pixel[3] = static_cast<uint8_t>(a);
        }
    }
}

// The text layer of the rectangle's size, or none when the rectangle is empty.
template <typename Char>
std::unique_ptr<TBitmap> TextLayer(TCanvas* canvas, const Char* text, const TRect& rect,
                                   UINT format)
{
    // A null result tells the callers' if-statements that there is nothing to draw.
    if (rect.IsEmpty()) return nullptr;
    // The layer copies the canvas's font, so the fill in DrawAlphaTextOf uses that font's colour.
    std::unique_ptr<TBitmap> layer(TTextPainter::CreateLayer(canvas, rect));
    // Drawn at the layer's own origin, since the layer covers only the rectangle.
    DrawAlphaTextOf(layer.get(), text, TRect(0, 0, rect.Right - rect.Left,
                                             rect.Bottom - rect.Top), format);
    return layer;
}

template <typename Char>
void BlendTextOf(TCanvas* canvas, const Char* text, const TRect& rect, UINT format)
{
    // The layer lives only inside the if-statement and is freed once the compose returns.
    if (auto layer = TextLayer(canvas, text, rect, format))
        DrawPremultiplied(canvas, rect, layer.get(), TPoint(0, 0), 255);
}

template <typename Char>
void BlendTextOf(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format)
{
    // Same as the canvas overload, except that the layer's font comes from the bitmap's canvas and
    // the result is blended into the bitmap itself.
    if (auto layer = TextLayer(bitmap->GetCanvas(), text, rect, format))
        BlendPremultipliedClipped(bitmap, rect, layer.get(), TPoint(0, 0), 255);
}

template <typename Char>
void CopyTextOf(TCanvas* canvas, const Char* text, const TRect& rect, UINT format)
{
    // Copied rather than blended: the rectangle takes the layer's pixels, background included.
    if (auto layer = TextLayer(canvas, text, rect, format))
        CopyToCanvas(canvas, rect, layer.get(), TPoint(0, 0));
}

template <typename Char>
void PaintOnCanvas(TCanvas* canvas, const Char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied)
{
    // A nonzero replace wins over premultiplied; on a canvas the flag then goes to CopyText, which
    // does not use it.
    if (replace)
        TTextPainter::CopyText(canvas, text, rect, format, premultiplied);
    else if (premultiplied)
        TTextPainter::BlendText(canvas, text, rect, format);
    else
        TTextPainter::DrawPlainText(canvas, text, rect, format);
}

template <typename Char>
void PaintOnBitmap(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied)
{
    // On a bitmap, replace writes straight into its pixels with no separate layer, while the plain
    // branch draws on the bitmap's canvas as the canvas path does.
    if (replace)
        TTextPainter::DrawAlphaText(bitmap, text, rect, format, premultiplied);
    else if (premultiplied)
        TTextPainter::BlendText(bitmap, text, rect, format);
    else
        TTextPainter::DrawPlainText(bitmap->GetCanvas(), text, rect, format);
}

template <typename Char>
int CalcTextRectOf(TCanvas* canvas, const Char* text, TRect& rect, UINT format)
{
    RECT r = rect;
    // DT_CALCRECT makes DrawText measure without drawing; it sets r's right and bottom to the
    // text's extent and returns the height.
    const int height = DrawTextOf(canvas->GetHandle(), text, &r, format | DT_CALCRECT);
    // rect is both input and output: the caller gets the measured extent back.
    rect = r;
    return height;
}

// Visits the cells of a plane whose pixels lie inside the bitmap, after clamping every
// cell of the plane to 255.
template <typename Write>
void WritePlane(TBitmap* bitmap, const TRect& rect, IntensityPlane plane, Write write)
{
    const int w = rect.Right - rect.Left;
    const int h = rect.Bottom - rect.Top;
    // The plane is read as h rows of w cells, matching the rectangle's size.
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            if (plane[i][j] > 255) plane[i][j] = 255;
    const TRect inside = InsideBitmap(bitmap, rect);
    for (int y = inside.Top; y < inside.Bottom; ++y) {
        // Plane rows and columns count from the rectangle's corner, so bitmap pixel (x, y) reads
        // plane[y - rect.Top][x - rect.Left].
        const int32_t* values = plane[y - rect.Top];
        uint8_t* pixel = Row(bitmap, y) + inside.Left * 4;
        for (int x = inside.Left; x < inside.Right; ++x, pixel += 4)
            write(pixel, values[x - rect.Left]);
    }
}

}  // namespace

// Each PaintText overload forwards to one template; the char and wchar_t versions differ only in
// which DrawText variant runs.
void TTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                             int replace, bool premultiplied)
{
    PaintOnCanvas(canvas, text, rect, format, replace, premultiplied);
}

void TTextPainter::PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                             UINT format, int replace, bool premultiplied)
{
    PaintOnCanvas(canvas, text, rect, format, replace, premultiplied);
}

void TTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                             int replace, bool premultiplied)
{
    PaintOnBitmap(bitmap, text, rect, format, replace, premultiplied);
}

void TTextPainter::PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                             UINT format, int replace, bool premultiplied)
{
    PaintOnBitmap(bitmap, text, rect, format, replace, premultiplied);
}

// Only measures; nothing is drawn on the canvas.
int TTextPainter::CalcTextRect(TCanvas* canvas, const char* text, TRect& rect, UINT format)
{
    return CalcTextRectOf(canvas, text, rect, format);
}

int TTextPainter::CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect, UINT format)
{
    return CalcTextRectOf(canvas, text, rect, format);
}

// Does nothing, so handing back the shared default painter leaves it usable; it is virtual for
// subclasses to override.
void TTextPainter::Release() {}

TTextPainter* TTextPainter::DefaultPainter()
{
    // A function-local static is made once, on the first call, and the same pointer is returned
    // every time after.
    static TTextPainter* shared = new TTextPainter;   // never freed
    return shared;
}

int TTextPainter::DrawPlainText(TCanvas* canvas, const char* text, const TRect& rect,
                                UINT format)
{
    return DrawPlainTextOf(canvas, text, rect, format);
}

int TTextPainter::DrawPlainText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                                UINT format)
{
    return DrawPlainTextOf(canvas, text, rect, format);
}

void TTextPainter::BlendText(TCanvas* canvas, const char* text, const TRect& rect, UINT format)
{
    BlendTextOf(canvas, text, rect, format);
}

void TTextPainter::BlendText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                             UINT format)
{
    BlendTextOf(canvas, text, rect, format);
}

void TTextPainter::BlendText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format)
{
    BlendTextOf(bitmap, text, rect, format);
}

void TTextPainter::BlendText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                             UINT format)
{
    BlendTextOf(bitmap, text, rect, format);
}

// The unnamed flag is unused; the copied layer comes from DrawAlphaTextOf, which always
// premultiplies.
void TTextPainter::CopyText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                            bool)
{
    CopyTextOf(canvas, text, rect, format);
}

void TTextPainter::CopyText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                            UINT format, bool)
{
    CopyTextOf(canvas, text, rect, format);
}

// The layer is premultiplied either way: the flag does not change it.
void TTextPainter::DrawAlphaText(TBitmap* bitmap, const char* text, const TRect& rect,
                                 UINT format, bool)
{
    DrawAlphaTextOf(bitmap, text, rect, format);
}

void TTextPainter::DrawAlphaText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                                 UINT format, bool)
{
    DrawAlphaTextOf(bitmap, text, rect, format);
}

TBitmap* TTextPainter::CreateLayer(TCanvas* canvas, const TRect& rect)
{
    // Held by unique_ptr until the return, so the bitmap is freed if a setter throws.
    auto layer = std::make_unique<TBitmap>();
    layer->SetPixelFormat(pf32bit);
    layer->SetWidth(std::max(rect.Right - rect.Left, 0));
    layer->SetHeight(std::max(rect.Bottom - rect.Top, 0));
    // The layer draws text in the same face, size and colour as the source canvas.
    layer->GetCanvas()->GetFont()->Assign(canvas->GetFont());
    return layer.release();
}

void ReleasePainter(TTextPainter* painter)
{
    // Goes through the virtual Release, so the painter's class decides what handing back means.
    if (painter) painter->Release();
}

void AlphaFromPlane(TBitmap* bitmap, const TRect& rect, IntensityPlane plane)
{
    ContractAssert(bitmap->GetPixelFormat() == pf32bit, "bitmap->PixelFormat == pf32bit",
                PainterSource, 220);
    // Only the alpha byte changes; the colour bytes keep their values.
    WritePlane(bitmap, rect, plane, [](uint8_t* pixel, int32_t value) {
        pixel[3] = static_cast<uint8_t>(value);
    });
}

void PremultipliedAlphaFromPlane(TBitmap* bitmap, const TRect& rect, IntensityPlane plane)
{
    ContractAssert(bitmap->GetPixelFormat() == pf32bit, "bitmap->PixelFormat == pf32bit",
                PainterSource, 279);
    WritePlane(bitmap, rect, plane, [](uint8_t* pixel, int32_t value) {
        pixel[3] = static_cast<uint8_t>(value);
        // f comes from the same truncated byte as the new alpha, so colour and alpha agree.
        const double f = static_cast<uint8_t>(value) / 255.0;
        // Adding 0.5 then truncating rounds to nearest: a channel of 200 with value 128 gives
        // 100.39 + 0.5 = 100.89, stored as 100; a value of 255 leaves the channel as it was.
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>(std::trunc(pixel[c] * f + 0.5));
    });
}
