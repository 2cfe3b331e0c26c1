// Every neighbour tested against the area's edges, every product taken, one cell at a time.
#include "ReferenceGlow.h"

// The kernel is copied into a plane of its own, (2 * rowRadius + 1) by (2 * columnRadius + 1)
// cells.
ReferenceWeightedFilter::ReferenceWeightedFilter(const NeighborWeightedFilter& model)
    : m_divisor(model.GetDivisor()), m_rowRadius(model.GetRowRadius()),
      m_columnRadius(model.GetColumnRadius())
{
    const int32_t rows = 2 * m_rowRadius + 1, columns = 2 * m_columnRadius + 1;
    AllocPlane(m_kernel, rows, columns);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) m_kernel[i][j] = model.GetKernel()[i][j];
}

ReferenceWeightedFilter::~ReferenceWeightedFilter()
{
    // Freed with the same row count it was allocated with.
    FreePlane(m_kernel, 2 * m_rowRadius + 1);
}

// The result is the largest product of a neighbour and its kernel weight, divided by the divisor
// with truncation. Neighbours outside 0..rows-1 and 0..columns-1 are skipped. Because best starts
// at 0, a cell with no positive product gives 0. With a weight of 3, a neighbour of 200 and a
// divisor of 4, the result is 600 / 4 = 150.
int32_t ReferenceWeightedFilter::Compute(IntensityPlane source, int32_t rowOrigin,
                                         int32_t columnOrigin, int32_t rows, int32_t columns,
                                         int32_t row, int32_t column) const
{
    int32_t best = 0;
    for (int32_t di = -m_rowRadius; di <= m_rowRadius; ++di) {
        for (int32_t dj = -m_columnRadius; dj <= m_columnRadius; ++dj) {
            if (row + di < 0 || column + dj < 0 || row + di >= rows || column + dj >= columns)
                continue;
            const int32_t product = source[rowOrigin + row + di][columnOrigin + column + dj] *
                                    m_kernel[di + m_rowRadius][dj + m_columnRadius];
            if (best < product) best = product;
        }
    }
    return best / m_divisor;
}

void ReferenceApplyFilter(const Filter& filter, IntensityPlane source, int32_t rows,
                          int32_t columns, IntensityPlane destination)
{
    // The origin is 0, 0 and the edges are the whole plane, so only the plane's own borders cut
    // the neighbourhood.
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            destination[i][j] = filter.Compute(source, 0, 0, rows, columns, i, j);
}
