// Intensity planes: grids of signed 32-bit values, one array per row, addressed [row][column].
#pragma once

#include <cstdint>

class TBitmap;
struct TRect;

using IntensityPlane = int32_t**;

// Values are left undefined. A negative column count gives empty rows.
void AllocPlane(IntensityPlane& plane, uint32_t rows, int32_t columns);
// Frees `rows` row arrays, then the row pointers; a null plane is ignored.
void FreePlane(IntensityPlane plane, uint32_t rows);

// A plane of the rectangle's height and width holding trunc(0.299 R + 0.587 G + 0.114 B + 0.5)
// of its pixels; cells outside the bitmap are 0. A bitmap neither 24- nor 32-bit is converted
// to 24 bits first. The caller frees the plane.
void LuminancePlane(TBitmap* bitmap, const TRect& rect, IntensityPlane& plane);
