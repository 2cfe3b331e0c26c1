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
