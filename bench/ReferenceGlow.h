// The glow filter written the plain way, cell by cell: the benchmark's yardstick.
#pragma once

#include "gui/Painter/Filter.h"

class ReferenceWeightedFilter : public Filter {
public:
    // Copies the kernel of a weighted filter.
    explicit ReferenceWeightedFilter(const NeighborWeightedFilter& model);
    ~ReferenceWeightedFilter() override;

    int32_t Compute(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin,
                    int32_t rows, int32_t columns, int32_t row, int32_t column) const override;

private:
    IntensityPlane m_kernel = nullptr;
    int32_t m_divisor;
    int32_t m_rowRadius;
    int32_t m_columnRadius;
};

// destination[i][j] = filter.Compute(source, 0, 0, rows, columns, i, j), one virtual call a cell.
void ReferenceApplyFilter(const Filter& filter, IntensityPlane source, int32_t rows,
                          int32_t columns, IntensityPlane destination);
