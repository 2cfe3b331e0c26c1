// Blends, clipping, copies, scratch-bitmap draws and premultiplication.
#include "gui/graphics/Image.h"

#include <algorithm>
#include <memory>

#include "gui/graphics/PixelRows.h"
#include "vcl/ContractAssert.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"

namespace {

// The source name that ContractAssert is given for its reports from this file.
constexpr const char* ImageSource = "src\\gui\\graphics\\image";

// The rows i and columns j of a blend whose target and source pixels both exist.
struct Overlap {
    // Half-open ranges counted from the rectangle's top-left corner, so row i is target row
    // rect.Top + i and source row origin.Y + i.
    int firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
    bool Empty() const { return endRow <= firstRow || endColumn <= firstColumn; }
};

// Per axis, first is max(0, -at, -from) and end is min(length, targetSize - at, sourceSize -
// from). Example: Left -3, width 10, origin.X 0, target 5 wide and source 20 wide gives columns 3
// to 8, which is target x 0 to 5. Negative lengths clamp to an empty range.
Overlap InsideBoth(const TRect& rect, const TPoint& origin, TBitmap* target, TBitmap* source)
{
    // 64-bit: far-off rectangles and origins must not wrap into the bitmaps
    auto span = [](int64_t length, int64_t at, int64_t from, int64_t targetSize,
                   int64_t sourceSize, int& first, int& end) {
        const int64_t lo = std::max<int64_t>({0, -at, -from});
        const int64_t hi = std::min<int64_t>({length, targetSize - at, sourceSize - from});
        first = static_cast<int>(std::clamp<int64_t>(lo, 0, INT32_MAX));
        end = static_cast<int>(std::clamp<int64_t>(hi, 0, INT32_MAX));
    };
    Overlap overlap;
    span(int64_t(rect.Bottom) - rect.Top, rect.Top, origin.Y, target->GetHeight(),
         source->GetHeight(), overlap.firstRow, overlap.endRow);
    span(int64_t(rect.Right) - rect.Left, rect.Left, origin.X, target->GetWidth(),
         source->GetWidth(), overlap.firstColumn, overlap.endColumn);
    return overlap;
}

// Row pointers of a bitmap from its first two scan lines: one lookup per bitmap, not per row.
class Rows {
public:
    explicit Rows(TBitmap* bitmap)
        : m_first(static_cast<uint8_t*>(bitmap->GetScanLine(0))),
          m_stride(bitmap->GetHeight() > 1
                       ? static_cast<uint8_t*>(bitmap->GetScanLine(1)) - m_first : 0)
    {
    }
    uint8_t* operator[](int row) const { return m_first + ptrdiff_t(row) * m_stride; }

private:
    uint8_t* m_first;
    ptrdiff_t m_stride;
};

}  // namespace

// The target is turned into 24-bit first, so target pixels are 3 bytes and source pixels are 4
// bytes. The blend is clipped to the overlap by InsideBoth, not by ClipBlendRect.
void BlendStraight(TBitmap* target, const TRect& rect, TBitmap* source, const TPoint& origin,
                   uint8_t opacity)
{
    ContractAssert(source->GetPixelFormat() == pf32bit, "src->PixelFormat == pf32bit",
                   ImageSource, 26);
    if (target->GetPixelFormat() != pf24bit) target->SetPixelFormat(pf24bit);
    if (source->GetPixelFormat() != pf32bit) return;   // the source was the target itself

    const Overlap overlap = InsideBoth(rect, origin, target, source);
    if (overlap.Empty()) return;
    const Rows from(source), into(target);
    const int count = overlap.endColumn - overlap.firstColumn;
    // Each row starts both pointers at the overlap's first column, offset from origin in the
    // source and from rect in the target.
    for (int i = overlap.firstRow; i < overlap.endRow; ++i)
        pixelrows::BlendStraight(from[origin.Y + i] + 4 * (origin.X + overlap.firstColumn),
                                 into[rect.Top + i] + 3 * (rect.Left + overlap.firstColumn),
                                 count, opacity);
}

// Does no clipping of its own; BlendPremultipliedClipped trims the rectangle first. Per-pixel
// alpha is used only for a 32-bit source; any other source blends with the constant opacity alone.
void BlendPremultiplied(TBitmap* target, const TRect& rect, TBitmap* source,
                        const TPoint& origin, uint8_t opacity)
{
    if (rect.IsEmpty()) return;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, opacity,
                                 static_cast<BYTE>(source->GetPixelFormat() == pf32bit
                                                       ? AC_SRC_ALPHA : 0)};
    AlphaBlend(target->GetCanvas()->GetHandle(), rect.Left, rect.Top, rect.Width(),
               rect.Height(), source->GetCanvas()->GetHandle(), origin.X, origin.Y, rect.Width(),
               rect.Height(), blend);   // a failed call leaves the target as it was
}

// A negative corner of the rectangle is pushed into the origin, and a negative origin into the
// rectangle. Right and Bottom are then capped by the target size and by what the source has left
// past the origin. Example: rect (-4, 0, 10, 10), origin (0, 0), source 8 wide, target 20 wide
// gives (0, 0, 4, 10) with origin (4, 0). The origin is changed for the caller.
TRect ClipBlendRect(TBitmap* target, const TRect& rect, TBitmap* source, TPoint& origin)
{
    TRect r = rect;
    if (r.Left < 0) {
        origin.X -= r.Left;
        r.Left = 0;
    }
    if (origin.X < 0) {
        r.Left -= origin.X;
        origin.X = 0;
    }
    if (r.Top < 0) {
        origin.Y -= r.Top;
        r.Top = 0;
    }
    if (origin.Y < 0) {
        r.Top -= origin.Y;
        origin.Y = 0;
    }
    const int w = std::max(source->GetWidth() - origin.X, 0);
    const int h = std::max(source->GetHeight() - origin.Y, 0);
    if (target->GetWidth() < r.Right) r.Right = target->GetWidth();
    if (target->GetHeight() < r.Bottom) r.Bottom = target->GetHeight();
    if (r.Width() > w) r.Right = r.Left + w;
    if (r.Height() > h) r.Bottom = r.Top + h;
    return r;
}

// The caller's origin is copied, so it stays as given.
void BlendStraightClipped(TBitmap* target, const TRect& rect, TBitmap* source,
                          const TPoint& origin, uint8_t opacity)
{
    TPoint moved = origin;
    const TRect clipped = ClipBlendRect(target, rect, source, moved);
    BlendStraight(target, clipped, source, moved, opacity);
}

void BlendPremultipliedClipped(TBitmap* target, const TRect& rect, TBitmap* layer,
                               const TPoint& origin, uint8_t opacity)
{
    ContractAssert(layer->GetPixelFormat() == pf32bit, "layer->PixelFormat == pf32bit",
                   ImageSource, 279);
    TPoint moved = origin;
    const TRect clipped = ClipBlendRect(target, rect, layer, moved);
    BlendPremultiplied(target, clipped, layer, moved, opacity);
}

// The bitmap is resized to the rectangle even when that size is zero, and the canvas area lands at
// the bitmap's (0, 0).
void CopyFromCanvas(TCanvas* canvas, TBitmap* bitmap, const TRect& rect)
{
    if (rect.Right < rect.Left || rect.Bottom < rect.Top)
        return;   // inverted extents have no size to take, and their copy would mirror
    bitmap->SetSize(rect.Width(), rect.Height());
    canvas->SetCopyMode(cmSrcCopy);
    if (rect.IsEmpty())
        return;   // sized to nothing: no pixels to copy
    TCanvas* into = bitmap->GetCanvas();
    into->SetCopyMode(cmSrcCopy);
    into->CopyRect(TRect(0, 0, rect.Width(), rect.Height()), canvas, rect);
}

// Both rectangles have the same size, so CopyRect copies without stretching.
void CopyToCanvas(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, const TPoint& origin)
{
    if (rect.IsEmpty()) return;
    canvas->SetCopyMode(cmSrcCopy);
    canvas->CopyRect(rect, bitmap->GetCanvas(),
                     TRect(origin.X, origin.Y, origin.X + rect.Width(),
                           origin.Y + rect.Height()));
}

void CopyBitmapRect(TBitmap* target, const TRect& rect, TBitmap* source, const TPoint& origin)
{
    CopyToCanvas(target->GetCanvas(), rect, source, origin);
}

// The canvas area is read into a 24-bit scratch bitmap, the graphic is blended onto it and the
// result is written back. The graphic's pixel at origin falls on the rectangle's top-left corner.
void DrawStraight(TCanvas* canvas, const TRect& rect, TBitmap* graphic, const TPoint& origin,
                  uint8_t opacity)
{
    if (rect.IsEmpty()) return;
    auto scratch = std::make_unique<TBitmap>();
    scratch->SetPixelFormat(pf24bit);
    CopyFromCanvas(canvas, scratch.get(), rect);
    BlendStraightClipped(scratch.get(), TRect(0, 0, rect.Width(), rect.Height()), graphic, origin,
                         opacity);
    CopyToCanvas(canvas, rect, scratch.get(), TPoint(0, 0));
}

// The scratch bitmap is 32-bit here so that AlphaBlend can use the graphic's per-pixel alpha.
void DrawPremultiplied(TCanvas* canvas, const TRect& rect, TBitmap* graphic,
                       const TPoint& origin, uint8_t opacity)
{
    if (rect.IsEmpty()) return;
    auto scratch = std::make_unique<TBitmap>();
    scratch->SetPixelFormat(pf32bit);
    CopyFromCanvas(canvas, scratch.get(), rect);
    BlendPremultipliedClipped(scratch.get(), TRect(0, 0, rect.Width(), rect.Height()), graphic,
                              origin, opacity);
    CopyToCanvas(canvas, rect, scratch.get(), TPoint(0, 0));
}

// Bitmaps that are not 32-bit, or are empty, are left unchanged. Every row goes through
// pixelrows::Premultiply.
void PremultiplyAlpha(TBitmap* bitmap)
{
    if (bitmap->GetPixelFormat() != pf32bit || bitmap->GetEmpty()) return;
    const Rows rows(bitmap);
    for (int row = 0; row < bitmap->GetHeight(); ++row)
        pixelrows::Premultiply(rows[row], bitmap->GetWidth());
}

// A bitmap that is already 32-bit keeps its alpha as it is. A converted one gets 255 in the fourth
// byte of every pixel, so it blends and hit-tests as fully opaque.
void MakeOpaque32Bit(TBitmap* bitmap)
{
    if (bitmap->GetPixelFormat() == pf32bit) return;
    bitmap->SetPixelFormat(pf32bit);   // a device-format bitmap keeps whatever its 4th byte held
    if (bitmap->GetEmpty()) return;
    const Rows rows(bitmap);
    for (int row = 0; row < bitmap->GetHeight(); ++row) {
        uint8_t* pixel = rows[row];
        for (int column = 0; column < bitmap->GetWidth(); ++column) pixel[4 * column + 3] = 255;
    }
}
