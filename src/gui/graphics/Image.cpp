// Blends, clipping, copies, scratch-bitmap draws and premultiplication.
#include "gui/graphics/Image.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "vcl/ContractAssert.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"

namespace {

constexpr const char* ImageSource = "src\\gui\\graphics\\image";

// The rows i and columns j of a blend whose target and source pixels both exist.
struct Overlap {
    int firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
    bool Empty() const { return endRow <= firstRow || endColumn <= firstColumn; }
};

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

// What a source alpha does at the blend's opacity: a of 0 keeps the target (s * 0 + d * 1 is
// d exactly), a of 1 copies the source (s * 1 + d * 0 is s exactly), anything else blends.
enum class Weight : uint8_t { Keep, Copy, Blend };

struct StraightWeights {
    double a[256], b[256];
    Weight kind[256];

    explicit StraightWeights(uint8_t opacity)
    {
        const double o = opacity * (1.0 / 255);
        for (int alpha = 0; alpha < 256; ++alpha) {
            a[alpha] = o * (alpha * (1.0 / 255));
            b[alpha] = 1.0 - a[alpha];
            kind[alpha] = a[alpha] == 0.0 ? Weight::Keep
                          : a[alpha] == 1.0 ? Weight::Copy : Weight::Blend;
        }
    }
};

void BlendStraightRow(const uint8_t* source, uint8_t* target, int count,
                      const StraightWeights& weights)
{
    for (int j = 0; j < count; ++j, source += 4, target += 3) {
        const uint8_t alpha = source[3];
        switch (weights.kind[alpha]) {
        case Weight::Keep:
            break;
        case Weight::Copy:
            if (j + 1 < count && weights.kind[source[7]] == Weight::Copy) {
                std::memcpy(target, source, 4);   // the next copy rewrites the fourth byte
            } else {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
            break;
        case Weight::Blend: {
            const double a = weights.a[alpha], b = weights.b[alpha];
            for (int c = 0; c < 3; ++c)   // truncated, not rounded; the low byte is kept
                target[c] = static_cast<uint8_t>(static_cast<int>(source[c] * a + target[c] * b));
            break;
        }
        }
    }
}

// Four pixels at a time: c * a / 255 in 16-bit lanes, where x / 255 == (x * 0x8081) >> 23
// for every x up to 255 * 255. The alpha lane is multiplied by 255, which leaves it as it is.
void PremultiplyRow(uint8_t* pixels, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    auto half = [&](__m128i wide) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
        alpha = _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLane);
        const __m128i product = _mm_mullo_epi16(wide, alpha);
        return _mm_srli_epi16(_mm_mulhi_epu16(product, reciprocal), 7);
    };
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000));
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + 4 * j);
        const __m128i four = _mm_loadu_si128(at);
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(four, alphaBytes), alphaBytes);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) continue;   // alpha 255 changes nothing
        const __m128i low = half(_mm_unpacklo_epi8(four, zero));
        const __m128i high = half(_mm_unpackhi_epi8(four, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
    for (; j < count; ++j) {
        uint8_t* p = pixels + 4 * j;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * p[3] / 255);
    }
}

}  // namespace

void BlendStraight(TBitmap* target, const TRect& rect, TBitmap* source, const TPoint& origin,
                   uint8_t opacity)
{
    ContractAssert(source->GetPixelFormat() == pf32bit, "src->PixelFormat == pf32bit",
                   ImageSource, 26);
    if (target->GetPixelFormat() != pf24bit) target->SetPixelFormat(pf24bit);
    if (source->GetPixelFormat() != pf32bit) return;   // the source was the target itself

    const Overlap overlap = InsideBoth(rect, origin, target, source);
    if (overlap.Empty()) return;
    const StraightWeights weights(opacity);
    const int count = overlap.endColumn - overlap.firstColumn;
    for (int i = overlap.firstRow; i < overlap.endRow; ++i) {
        const auto* from = static_cast<const uint8_t*>(source->GetScanLine(origin.Y + i)) +
                           4 * (origin.X + overlap.firstColumn);
        auto* into = static_cast<uint8_t*>(target->GetScanLine(rect.Top + i)) +
                     3 * (rect.Left + overlap.firstColumn);
        BlendStraightRow(from, into, count, weights);
    }
}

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

void CopyFromCanvas(TCanvas* canvas, TBitmap* bitmap, const TRect& rect)
{
    if (rect.IsEmpty()) return;   // a copy of inverted extents would mirror
    bitmap->SetSize(rect.Width(), rect.Height());
    canvas->SetCopyMode(cmSrcCopy);
    TCanvas* into = bitmap->GetCanvas();
    into->SetCopyMode(cmSrcCopy);
    into->CopyRect(TRect(0, 0, rect.Width(), rect.Height()), canvas, rect);
}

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

void PremultiplyAlpha(TBitmap* bitmap)
{
    if (bitmap->GetPixelFormat() != pf32bit) return;
    for (int row = 0; row < bitmap->GetHeight(); ++row)
        PremultiplyRow(static_cast<uint8_t*>(bitmap->GetScanLine(row)), bitmap->GetWidth());
}
