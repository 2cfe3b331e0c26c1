// Which kernels and planes take the folded dilation, its SSE2 form (every processor the
// program runs on has SSE2) and the choice of form.
#include "gui/Painter/GlowRows.h"

#include <climits>
#include <emmintrin.h>

#include "gui/Painter/GlowKernels.h"

namespace glowrows {

void DilateSse41(const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
                 int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                 int32_t destinationRowOrigin, int32_t destinationColumnOrigin);
void DilateAvx2(const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
                int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                int32_t destinationRowOrigin, int32_t destinationColumnOrigin);

}  // namespace glowrows

namespace {

// SSE2 has neither an unsigned 16-bit maximum nor a 32-to-16-bit unsigned pack.
struct Sse2 {
    using R = __m128i;
    static constexpr int32_t Lanes = 8;

    static R Zero() { return _mm_setzero_si128(); }
    static R Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
    static void Store(uint16_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
    static R Max(R a, R b) { return _mm_adds_epu16(_mm_subs_epu16(a, b), b); }
    static R Mul(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
    static R Shift(R v, R count) { return _mm_srl_epi16(v, count); }
    // eight values of at most 65535, negative ones made 0 first (so that no value wraps when
    // moved into the signed range for the pack), then moved back
    static R Narrow(const int32_t* p)
    {
        auto half = [](const int32_t* q) {
            const R v = _mm_loadu_si128(reinterpret_cast<const R*>(q));
            return _mm_sub_epi32(_mm_andnot_si128(_mm_srai_epi32(v, 31), v),
                                 _mm_set1_epi32(0x8000));
        };
        return _mm_xor_si128(_mm_packs_epi32(half(p), half(p + 4)), _mm_set1_epi16(-0x8000));
    }
    static void StoreWide(int32_t* p, R v)
    {
        _mm_storeu_si128(reinterpret_cast<R*>(p), _mm_unpacklo_epi16(v, Zero()));
        _mm_storeu_si128(reinterpret_cast<R*>(p + 4), _mm_unpackhi_epi16(v, Zero()));
    }
};

glowrows::Form Detect()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return glowrows::Form::Avx2;
    if (__builtin_cpu_supports("sse4.1")) return glowrows::Form::Sse41;
    return glowrows::Form::Sse2;
}

bool Symmetric(IntensityPlane kernel, int32_t rowRadius, int32_t columnRadius)
{
    for (int32_t i = 0; i <= 2 * rowRadius; ++i)
        for (int32_t j = 0; j <= 2 * columnRadius; ++j)
            if (kernel[i][j] != kernel[2 * rowRadius - i][j] ||
                kernel[i][j] != kernel[i][2 * columnRadius - j])
                return false;
    return true;
}

// Whether every value of the area lies in [lowest, highest]; one pass, a row at a time.
bool Within(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin, int32_t rows,
            int32_t columns, int32_t lowest, int32_t highest)
{
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t* values = source[rowOrigin + i] + columnOrigin;
        int32_t outside = 0;   // no early exit inside the row, so the loop vectorises
        for (int32_t j = 0; j < columns; ++j)
            outside |= int32_t(values[j] < lowest) | int32_t(values[j] > highest);
        if (outside) return false;
    }
    return true;
}

}  // namespace

namespace glowrows {

Form BestForm()
{
    static const Form best = Detect();
    return best;
}

bool Runs(Form form) { return form <= BestForm(); }

std::optional<FoldedKernel> Fold(IntensityPlane kernel, int32_t rowRadius, int32_t columnRadius,
                                 int32_t divisor, IntensityPlane source, int32_t rowOrigin,
                                 int32_t columnOrigin, int32_t rows, int32_t columns)
{
    constexpr int32_t Limit = 0xFFFF;
    if (rowRadius < 0 || columnRadius < 0 || divisor <= 0 || (divisor & (divisor - 1)) != 0)
        return std::nullopt;
    if (!Symmetric(kernel, rowRadius, columnRadius)) return std::nullopt;
    FoldedKernel folded;
    folded.rowRadius = rowRadius;
    folded.columnRadius = columnRadius;
    folded.shift = __builtin_ctz(static_cast<uint32_t>(divisor));
    int32_t heaviest = 0;
    for (int32_t di = 0; di <= rowRadius; ++di)
        for (int32_t dj = 0; dj <= columnRadius; ++dj) {
            const int32_t weight = kernel[rowRadius + di][columnRadius + dj];
            if (weight < 0 || weight > Limit) return std::nullopt;
            heaviest = std::max(heaviest, weight);
            folded.weights.push_back(static_cast<uint16_t>(weight));
        }
    // Every product must be the one the definition takes: no positive one above 16 bits, no
    // negative one wrapping past -2^31 (it would come back positive and could win). With
    // these, negative values may count as 0.
    if (heaviest > 0 && !Within(source, rowOrigin, columnOrigin, rows, columns,
                                INT32_MIN / heaviest, Limit / heaviest))
        return std::nullopt;
    return folded;
}

void Dilate(Form form, const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
            int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
            int32_t destinationRowOrigin, int32_t destinationColumnOrigin)
{
    if (rows <= 0 || columns <= 0) return;
    switch (form) {
    case Form::Avx2:
        DilateAvx2(kernel, source, rowOrigin, columnOrigin, rows, columns, destination,
                   destinationRowOrigin, destinationColumnOrigin);
        return;
    case Form::Sse41:
        DilateSse41(kernel, source, rowOrigin, columnOrigin, rows, columns, destination,
                    destinationRowOrigin, destinationColumnOrigin);
        return;
    case Form::Sse2:
        DilateKernel<Sse2>(kernel, source, rowOrigin, columnOrigin, rows, columns, destination,
                           destinationRowOrigin, destinationColumnOrigin);
        return;
    }
}

}  // namespace glowrows
