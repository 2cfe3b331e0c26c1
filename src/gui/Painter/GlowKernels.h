// The folded dilation written once over a register type V of unsigned 16-bit lanes (see
// GlowRows.cpp, GlowRowsSse41.cpp and GlowRowsAvx2.cpp, each compiled for its own instruction
// set).
//
// For a weight w >= 0, max(a * w, b * w) = max(a, b) * w, so the four cells that share a weight
// are reduced to one value before the one product: rows i - di and i + di first (a folded row),
// then columns j - dj and j + dj of it. Cells outside the area count as 0, and so do negative
// values: Fold lets through only areas whose negative products do not wrap, so they are never
// above the starting 0. Every other product fits in 16 bits (Fold checks it too), and the
// quotient of a non-negative value by a power of two is a shift.
//
// Include only in those three files: nothing here may be shared with code built for other
// processors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/Painter/GlowRows.h"

namespace {

template <class V>
class FoldedDilation {
public:
    static constexpr int32_t Lanes = V::Lanes;

    FoldedDilation(const glowrows::FoldedKernel& kernel, int32_t columns)
        : m_kernel(kernel), m_columns(columns), m_blocks((columns + Lanes - 1) / Lanes),
          m_span(Rounded(m_blocks * Lanes + 2 * kernel.columnRadius)),
          m_ringRows(2 * kernel.rowRadius + 1),
          // the ring of converted rows, a folded row for each di > 0; zeros stay in the margins
          m_rows(size_t(m_ringRows + kernel.rowRadius) * m_span, 0),
          m_weights(kernel.weights.size() * Lanes)
    {
        for (size_t k = 0; k < kernel.weights.size(); ++k)
            std::fill_n(&m_weights[k * Lanes], Lanes, kernel.weights[k]);
        m_taps.reserve(kernel.weights.size());
    }

    void Run(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin, int32_t rows,
             IntensityPlane destination, int32_t destinationRowOrigin,
             int32_t destinationColumnOrigin)
    {
        const int32_t radius = m_kernel.rowRadius;
        for (int32_t r = 0; r < std::min(radius, rows); ++r)
            Convert(source[rowOrigin + r] + columnOrigin, r);
        for (int32_t i = 0; i < rows; ++i) {
            if (i + radius < rows) Convert(source[rowOrigin + i + radius] + columnOrigin, i + radius);
            GatherTaps(i, rows);
            WriteRow(destination[destinationRowOrigin + i] + destinationColumnOrigin);
        }
    }

private:
    struct Tap {
        const uint16_t* row;      // at the area's first column
        int32_t dj;
        const uint16_t* weight;   // Lanes copies
    };

    static int32_t Rounded(int32_t n) { return (n + Lanes - 1) / Lanes * Lanes; }

    uint16_t* RingRow(int32_t r) { return &m_rows[size_t(r % m_ringRows) * m_span]; }
    uint16_t* FoldedRow(int32_t di) { return &m_rows[size_t(m_ringRows + di - 1) * m_span]; }

    // Source row r into the ring, after the left margin; negative values become 0.
    void Convert(const int32_t* values, int32_t r)
    {
        uint16_t* out = RingRow(r) + m_kernel.columnRadius;
        int32_t j = 0;
        for (; j + Lanes <= m_columns; j += Lanes) V::Store(out + j, V::Narrow(values + j));
        for (; j < m_columns; ++j) out[j] = static_cast<uint16_t>(std::max(values[j], 0));
    }

    // The rows (folded where both mirrors lie in the area) and weights that reach row i.
    void GatherTaps(int32_t i, int32_t rows)
    {
        m_taps.clear();
        for (int32_t di = 0; di <= m_kernel.rowRadius; ++di) {
            const bool above = i - di >= 0, below = i + di < rows;
            if (!above && !below) continue;   // only zeros: nothing to beat 0
            const uint16_t* row = RingRow(above ? i - di : i + di);
            if (di > 0 && above && below) {
                uint16_t* folded = FoldedRow(di);
                const uint16_t* other = RingRow(i + di);
                for (int32_t x = 0; x < m_span; x += Lanes)
                    V::Store(folded + x, V::Max(V::Load(row + x), V::Load(other + x)));
                row = folded;
            }
            for (int32_t dj = 0; dj <= m_kernel.columnRadius; ++dj)
                if (m_kernel.At(di, dj) != 0)   // a 0 weight gives products of 0
                    m_taps.push_back({row + m_kernel.columnRadius, dj,
                                      &m_weights[size_t(di * (m_kernel.columnRadius + 1) + dj) * Lanes]});
        }
    }

    void WriteRow(int32_t* out)
    {
        const auto shift = V::ShiftCount(m_kernel.shift);
        for (int32_t block = 0; block < m_blocks; ++block) {
            const int32_t j = block * Lanes;
            auto best = V::Zero();
            for (const Tap& tap : m_taps) {
                auto value = V::Load(tap.row + j - tap.dj);
                if (tap.dj != 0) value = V::Max(value, V::Load(tap.row + j + tap.dj));
                best = V::Max(best, V::Mul(value, V::Load(tap.weight)));
            }
            best = V::Shift(best, shift);
            if (j + Lanes <= m_columns) {
                V::StoreWide(out + j, best);
            } else {   // the last cells of the row
                int32_t cells[Lanes];
                V::StoreWide(cells, best);
                std::copy(cells, cells + (m_columns - j), out + j);
            }
        }
    }

    const glowrows::FoldedKernel& m_kernel;
    int32_t m_columns;
    int32_t m_blocks;
    int32_t m_span;   // a row with its margins
    int32_t m_ringRows;
    std::vector<uint16_t> m_rows;
    std::vector<uint16_t> m_weights;
    std::vector<Tap> m_taps;
};

template <class V>
void DilateKernel(const glowrows::FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
                  int32_t columnOrigin, int32_t rows, int32_t columns,
                  IntensityPlane destination, int32_t destinationRowOrigin,
                  int32_t destinationColumnOrigin)
{
    FoldedDilation<V>(kernel, columns)
        .Run(source, rowOrigin, columnOrigin, rows, destination, destinationRowOrigin,
             destinationColumnOrigin);
}

}  // namespace
