// Filters over intensity planes and the factories that make them.
#pragma once

#include <cstdint>

#include "gui/Painter/GlowRows.h"
#include "gui/Painter/IntensityPlane.h"

class Filter {
public:
    virtual ~Filter() = default;
    // The filtered value of cell (row, column) of the rows x columns area at the origin.
    virtual int32_t Compute(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin,
                            int32_t rows, int32_t columns, int32_t row, int32_t column) const = 0;
};

// Grey dilation: the largest value * weight in the window around a cell, divided by the divisor.
class NeighborWeightedFilter : public Filter {
public:
    // Takes ownership of the (2 * rowRadius + 1) x (2 * columnRadius + 1) kernel.
    NeighborWeightedFilter(IntensityPlane kernel, int32_t rowRadius, int32_t columnRadius,
                           int32_t divisor);
    ~NeighborWeightedFilter() override;
    NeighborWeightedFilter(const NeighborWeightedFilter&) = delete;
    NeighborWeightedFilter& operator=(const NeighborWeightedFilter&) = delete;

    int32_t Compute(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin,
                    int32_t rows, int32_t columns, int32_t row, int32_t column) const override;

    // The filtered values of the whole area, row by row: the same values Compute gives. A
    // kernel that folds (glowrows::Fold) takes the given form (one the processor runs), or the
    // fastest one; any other kernel the general way.
    void ComputeArea(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin,
                     int32_t rows, int32_t columns, IntensityPlane destination,
                     int32_t destinationRowOrigin, int32_t destinationColumnOrigin) const;
    void ComputeArea(glowrows::Form form, IntensityPlane source, int32_t rowOrigin,
                     int32_t columnOrigin, int32_t rows, int32_t columns,
                     IntensityPlane destination, int32_t destinationRowOrigin,
                     int32_t destinationColumnOrigin) const;

    IntensityPlane GetKernel() const { return m_kernel; }
    int32_t GetDivisor() const { return m_divisor; }
    int32_t GetRowRadius() const { return m_rowRadius; }
    int32_t GetColumnRadius() const { return m_columnRadius; }

private:
    IntensityPlane m_kernel;
    int32_t m_divisor;
    int32_t m_rowRadius;
    int32_t m_columnRadius;
};

class FilterFactory {
public:
    virtual ~FilterFactory() = default;
    virtual Filter* CreateFilter(int32_t rowRadius, int32_t columnRadius) = 0;
    // A filter from CreateFilter goes back to the factory that made it, never to delete.
    virtual void ReleaseFilter(Filter* filter) = 0;
};

// destination[dRow + i][dColumn + j] = filter->Compute(source, ..., i, j) over rows x columns.
// A null filter (a radius its factory refused) gives 0 everywhere: no glow.
void ApplyFilter(const Filter* filter, IntensityPlane source, int32_t rowOrigin,
                 int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                 int32_t destinationRowOrigin, int32_t destinationColumnOrigin);
