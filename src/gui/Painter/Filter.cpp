// The weighted-neighbourhood filter and the routine that applies a filter to a plane.
#include "gui/Painter/Filter.h"

#include <algorithm>
#include <typeinfo>

namespace {

// value * weight in 32 bits, wrapping instead of overflowing
int32_t Product(int32_t value, int32_t weight)
{
    // The multiply is done as uint32_t so overflow wraps modulo 2^32 instead of being undefined.
    // For example, 65536 * 65536 gives 0, and 65536 * 32768 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(weight));
}

}  // namespace

// The divisor must be nonzero, since both Compute and ComputeArea divide by it.
NeighborWeightedFilter::NeighborWeightedFilter(IntensityPlane kernel, int32_t rowRadius,
                                               int32_t columnRadius, int32_t divisor)
    : m_kernel(kernel), m_divisor(divisor), m_rowRadius(rowRadius), m_columnRadius(columnRadius)
{
}

NeighborWeightedFilter::~NeighborWeightedFilter()
{
    // The kernel has 2 * rowRadius + 1 rows, so a row radius of 2 frees 5 rows.
    FreePlane(m_kernel, static_cast<uint32_t>(2 * m_rowRadius + 1));
}

int32_t NeighborWeightedFilter::Compute(IntensityPlane source, int32_t rowOrigin,
                                        int32_t columnOrigin, int32_t rows, int32_t columns,
                                        int32_t row, int32_t column) const
{
    // The window is clipped to the area, not padded.
    const int32_t firstRow = std::max(-m_rowRadius, -row);
    // For rows = 3, row = 2 and radius 2: firstRow = max(-2, -2) = -2 and lastRow = min(2, 0) = 0.
    // Rows past the area's edge are skipped.
    const int32_t lastRow = std::min(m_rowRadius, rows - 1 - row);
    const int32_t firstColumn = std::max(-m_columnRadius, -column);
    const int32_t lastColumn = std::min(m_columnRadius, columns - 1 - column);
    int32_t best = 0;   // so a cell among zeros stays 0
    for (int32_t di = firstRow; di <= lastRow; ++di) {
        const int32_t* values = source[rowOrigin + row + di] + columnOrigin + column;
        // This points at the kernel's centre column, so weights[dj] is valid for dj from
        // -columnRadius to columnRadius.
        const int32_t* weights = m_kernel[di + m_rowRadius] + m_columnRadius;
        for (int32_t dj = firstColumn; dj <= lastColumn; ++dj) {
            const int32_t product = Product(values[dj], weights[dj]);
            if (best < product) best = product;
        }
    }
    // best is never negative, so the truncating division rounds down. For example, 7 / 2 = 3.
    return best / m_divisor;
}

void NeighborWeightedFilter::ComputeArea(IntensityPlane source, int32_t rowOrigin,
                                         int32_t columnOrigin, int32_t rows, int32_t columns,
                                         IntensityPlane destination,
                                         int32_t destinationRowOrigin,
                                         int32_t destinationColumnOrigin) const
{
    // Only a form this processor runs may be passed to the other overload; BestForm gives the
    // fastest of them.
    ComputeArea(glowrows::BestForm(), source, rowOrigin, columnOrigin, rows, columns, destination,
                destinationRowOrigin, destinationColumnOrigin);
}

void NeighborWeightedFilter::ComputeArea(glowrows::Form form, IntensityPlane source,
                                         int32_t rowOrigin, int32_t columnOrigin, int32_t rows,
                                         int32_t columns, IntensityPlane destination,
                                         int32_t destinationRowOrigin,
                                         int32_t destinationColumnOrigin) const
{
    if (rows <= 0 || columns <= 0) return;
    // Fold gives a kernel only for a symmetric, non-negative kernel with a power-of-two divisor
    // and an area whose products stay in range. Any other case falls through to the general loop.
    if (const auto folded = glowrows::Fold(m_kernel, m_rowRadius, m_columnRadius, m_divisor,
                                           source, rowOrigin, columnOrigin, rows, columns)) {
        glowrows::Dilate(form, *folded, source, rowOrigin, columnOrigin, rows, columns,
                         destination, destinationRowOrigin, destinationColumnOrigin);
        return;
    }
    // Each kernel weight sweeps a whole row at once: the maximum does not depend on the order
    // in which the products meet, so the cells come out as Compute gives them.
    for (int32_t i = 0; i < rows; ++i) {
        int32_t* best = destination[destinationRowOrigin + i] + destinationColumnOrigin;
        // Starting every cell at 0 matches Compute's best = 0, so negative products never win.
        std::fill(best, best + columns, 0);
        const int32_t firstRow = std::max(-m_rowRadius, -i);
        const int32_t lastRow = std::min(m_rowRadius, rows - 1 - i);
        for (int32_t di = firstRow; di <= lastRow; ++di) {
            const int32_t* values = source[rowOrigin + i + di] + columnOrigin;
            const int32_t* weights = m_kernel[di + m_rowRadius] + m_columnRadius;
            for (int32_t dj = -m_columnRadius; dj <= m_columnRadius; ++dj) {
                const int32_t weight = weights[dj];
                if (weight == 0) continue;   // its products are 0 and best never drops below 0
                // This keeps j + dj inside [0, columns). For columns = 10: dj = -2 gives j from 2
                // to 9, and dj = 3 gives j from 0 to 6.
                const int32_t from = std::max(0, -dj);
                const int32_t to = std::min(columns, columns - dj);
                for (int32_t j = from; j < to; ++j) {
                    const int32_t product = Product(values[j + dj], weight);
                    best[j] = best[j] < product ? product : best[j];
                }
            }
        }
        // The division happens once per cell after all products, as in Compute. Dividing each
        // product would round differently.
        for (int32_t j = 0; j < columns; ++j) best[j] /= m_divisor;
    }
}

void ApplyFilter(const Filter* filter, IntensityPlane source, int32_t rowOrigin,
                 int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                 int32_t destinationRowOrigin, int32_t destinationColumnOrigin)
{
    if (rows <= 0 || columns <= 0) return;
    // Every cell of the area is written, even when the filter is null, so the destination never
    // keeps stale values.
    if (!filter) {
        for (int32_t i = 0; i < rows; ++i) {
            int32_t* cells = destination[destinationRowOrigin + i] + destinationColumnOrigin;
            std::fill(cells, cells + columns, 0);
        }
        return;
    }
    // The exact class only: a subclass may compute its cells another way.
    if (typeid(*filter) == typeid(NeighborWeightedFilter)) {
        static_cast<const NeighborWeightedFilter*>(filter)->ComputeArea(
            source, rowOrigin, columnOrigin, rows, columns, destination, destinationRowOrigin,
            destinationColumnOrigin);
        return;
    }
    // For any other filter the destination is filled one virtual Compute call per cell, with i and
    // j relative to the area.
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            destination[destinationRowOrigin + i][destinationColumnOrigin + j] =
                filter->Compute(source, rowOrigin, columnOrigin, rows, columns, i, j);
}
