// Small bitmaps for the image tests, filled and read through their scan lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/TBitmap.h"

// A pixel in the byte order the bitmap stores it (blue, green, red, then alpha), so rows can be
// filled and read byte by byte. The defaulted == lets tests compare pixels, and vectors of pixels,
// directly.
struct Bgra {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra&) const = default;
};

// gtest finds this PrintTo overload and prints a Bgra in failure messages as its four channel
// numbers, for example (10,40,200,255), rather than as raw bytes.
inline void PrintTo(const Bgra& p, std::ostream* os)
{
    *os << "(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a) << ")";
}

inline std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int width, int height,
                                           Bgra fill = {})
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    // pf24bit gives 3 bytes per pixel; every other format is taken as 4 bytes, with alpha in the
    // fourth. For example, x = 5 starts at byte 15 of a 24-bit row and at byte 20 of a 32-bit row.
    const int bytes = format == pf24bit ? 3 : 4;
    for (int y = 0; y < height; ++y) {
        // Each row is reached through its own scan line, so row padding and row order never enter
        // the arithmetic; offsets are only computed within one row.
        auto* row = static_cast<uint8_t*>(bitmap->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + x * bytes;
            p[0] = fill.b, p[1] = fill.g, p[2] = fill.r;
            if (bytes == 4) p[3] = fill.a;
        }
    }
    return bitmap;
}

inline Bgra PixelAt(TBitmap* bitmap, int x, int y)
{
    const int bytes = bitmap->GetPixelFormat() == pf24bit ? 3 : 4;
    const auto* p = static_cast<const uint8_t*>(bitmap->GetScanLine(y)) + x * bytes;
    // A 24-bit pixel reads back with alpha 0, so it equals a fill only when that fill's alpha is
    // 0.
    return {p[0], p[1], p[2], static_cast<uint8_t>(bytes == 4 ? p[3] : 0)};
}

inline void SetPixelAt(TBitmap* bitmap, int x, int y, Bgra value)
{
    const int bytes = bitmap->GetPixelFormat() == pf24bit ? 3 : 4;
    auto* p = static_cast<uint8_t*>(bitmap->GetScanLine(y)) + x * bytes;
    p[0] = value.b, p[1] = value.g, p[2] = value.r;
    if (bytes == 4) p[3] = value.a;
}

// Every pixel, row by row.
inline std::vector<Bgra> Pixels(TBitmap* bitmap)
{
    // The order is y, then x, so pixel (x, y) lands at index y * width + x.
    std::vector<Bgra> pixels;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) pixels.push_back(PixelAt(bitmap, x, y));
    return pixels;
}

// Distinct colours per pixel, so a shifted or mirrored copy shows.
inline void FillDistinct(TBitmap* bitmap, uint8_t alpha = 255)
{
    // For example, pixel (1, 2) gets blue 28, green 56 and red 187. Values are cut to 8 bits, so x
    // = 16, y = 0 gives blue 266, kept as 10.
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            SetPixelAt(bitmap, x, y,
                       {uint8_t(10 + 16 * x + y), uint8_t(40 + 8 * y), uint8_t(200 - 3 * x - 5 * y),
                        alpha});
}
