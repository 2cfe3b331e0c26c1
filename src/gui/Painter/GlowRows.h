// The weighted dilation for kernels that are mirror-symmetric in both directions with
// non-negative weights (every glow kernel), on planes whose products all fit in 16 bits or
// are negative without wrapping, in a form for each processor that has it. Every form gives the
// cells of the plain definition.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gui/Painter/IntensityPlane.h"

namespace glowrows {

enum class Form { Sse2, Sse41, Avx2 };

// The fastest form this processor runs.
Form BestForm();
bool Runs(Form form);

// A quarter of a symmetric kernel, from its centre: the weight of the cells (±di, ±dj).
struct FoldedKernel {
    int32_t rowRadius = 0, columnRadius = 0;
    int shift = 0;                  // the divisor is 1 << shift
    std::vector<uint16_t> weights;  // (rowRadius + 1) rows of columnRadius + 1
    uint16_t At(int32_t di, int32_t dj) const { return weights[di * (columnRadius + 1) + dj]; }
};

// The folded kernel when the dilation of the area may take this path: a symmetric kernel of
// non-negative weights, a power-of-two divisor up to 65536, and no product of an area value
// and a weight above 65535 or below -2^31. Negative values then count as 0: their products
// are at most 0 and never beat the starting 0.
std::optional<FoldedKernel> Fold(IntensityPlane kernel, int32_t rowRadius, int32_t columnRadius,
                                 int32_t divisor, IntensityPlane source, int32_t rowOrigin,
                                 int32_t columnOrigin, int32_t rows, int32_t columns);

// destination[dRow + i][dColumn + j] for every cell (i, j) of the rows x columns area.
void Dilate(Form form, const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
            int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
            int32_t destinationRowOrigin, int32_t destinationColumnOrigin);

}  // namespace glowrows
