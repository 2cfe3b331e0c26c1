// Allocation of intensity planes.
#include "gui/Painter/IntensityPlane.h"

#include <algorithm>
#include <new>

#include "vcl/TBitmap.h"

// Builds the pointer array, then one row at a time; done counts the rows made, so a failed row
// frees exactly those before rethrowing.
void AllocPlane(IntensityPlane& plane, uint32_t rows, int32_t columns)
{
    // A negative column count becomes 0, and new int32_t[0] still gives a pointer that delete[]
    // accepts.
    const int32_t width = std::max<int32_t>(columns, 0);
    IntensityPlane made = new int32_t*[rows];
    uint32_t done = 0;
    try {
        for (; done < rows; ++done) made[done] = new int32_t[width];
    } catch (const std::bad_alloc&) {
        FreePlane(made, done);   // no half-made plane survives an allocation failure
        throw;
    }
    plane = made;
}

void FreePlane(IntensityPlane plane, uint32_t rows)
{
    if (!plane) return;
    for (uint32_t row = 0; row < rows; ++row) delete[] plane[row];
    delete[] plane;
}

void LuminancePlane(TBitmap* bitmap, const TRect& rect, IntensityPlane& plane)
{
    const int rows = std::max(rect.Height(), 0), columns = std::max(rect.Width(), 0);
    AllocPlane(plane, static_cast<uint32_t>(rows), columns);
    if (bitmap->GetPixelFormat() != pf24bit && bitmap->GetPixelFormat() != pf32bit) {
        try {
            bitmap->SetPixelFormat(pf24bit);
        } catch (...) {
            // The plane was allocated before the conversion, so it is freed here, and nulling it
            // keeps the caller from freeing the rows a second time.
            FreePlane(plane, static_cast<uint32_t>(rows));   // the caller never got it
            plane = nullptr;
            throw;
        }
    }
    const int bytesPerPixel = bitmap->GetPixelFormat() == pf32bit ? 4 : 3;
    // Only the cells over the bitmap read pixels; the rest stay black.
    const int64_t left = rect.Left;
    // Example: Left -3, 10 columns and a bitmap width of 5 give cells 3 to 7, reading bitmap x 0
    // to 4; 64-bit math keeps -Left from overflowing.
    const int firstColumn = static_cast<int>(std::clamp<int64_t>(-left, 0, columns));
    const int endColumn =
        static_cast<int>(std::clamp<int64_t>(bitmap->GetWidth() - left, firstColumn, columns));
    for (int i = 0; i < rows; ++i) {
        int32_t* cells = plane[i];
        // AllocPlane leaves values undefined, so each row is zeroed before any pixel is read.
        std::fill(cells, cells + columns, 0);
        const int64_t y = int64_t(rect.Top) + i;
        if (y < 0 || y >= bitmap->GetHeight()) continue;
        const auto* row = static_cast<const uint8_t*>(bitmap->GetScanLine(static_cast<int>(y)));
        for (int j = firstColumn; j < endColumn; ++j) {
            const uint8_t* pixel = row + (left + j) * bytesPerPixel;
            // Red is read from pixel[2] and blue from pixel[0]; adding 0.5 rounds, so white gives
            // 255.5, stored as 255.
            cells[j] = static_cast<int32_t>(0.299 * pixel[2] + 0.587 * pixel[1] +
                                            0.114 * pixel[0] + 0.5);
        }
    }
}
