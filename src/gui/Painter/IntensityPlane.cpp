// Allocation of intensity planes.
#include "gui/Painter/IntensityPlane.h"

#include <algorithm>
#include <new>

void AllocPlane(IntensityPlane& plane, uint32_t rows, int32_t columns)
{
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
