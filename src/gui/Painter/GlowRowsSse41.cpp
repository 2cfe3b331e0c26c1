// The folded dilation for processors with SSE4.1: eight cells per register.
#include <smmintrin.h>

#include "gui/Painter/GlowKernels.h"

namespace {

struct Sse41 {
    using R = __m128i;
    static constexpr int32_t Lanes = 8;

    static R Zero() { return _mm_setzero_si128(); }
    static R Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
    static void Store(uint16_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
    // SSE4.1 has an unsigned 16-bit maximum, so the SSE2 saturating subtract-then-add trick is not
    // needed here.
    static R Max(R a, R b) { return _mm_max_epu16(a, b); }
    // Only the low 16 bits of each product are kept. These are the same for signed and unsigned
    // lanes, and Fold keeps every product at or below 65535.
    static R Mul(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
    // The logical shift equals division by 1 << shift because every lane is non-negative.
    static R Shift(R v, R count) { return _mm_srl_epi16(v, count); }
    // eight values of at most 65535; the unsigned pack makes negative ones 0
    static R Narrow(const int32_t* p)
    {
        // The pack keeps lane order: p[0..3] become lanes 0-3 and p[4..7] become lanes 4-7.
        return _mm_packus_epi32(_mm_loadu_si128(reinterpret_cast<const R*>(p)),
                                _mm_loadu_si128(reinterpret_cast<const R*>(p + 4)));
    }
    static void StoreWide(int32_t* p, R v)
    {
        _mm_storeu_si128(reinterpret_cast<R*>(p), _mm_cvtepu16_epi32(v));
        // Zero-extends the low four lanes, then moves the high eight bytes down to widen the other
        // four.
        _mm_storeu_si128(reinterpret_cast<R*>(p + 4), _mm_cvtepu16_epi32(_mm_srli_si128(v, 8)));
    }
};

}  // namespace

namespace glowrows {

// Instantiating the template in this file builds it for SSE4.1 only; Dilate in GlowRows.cpp calls
// this for Form::Sse41.
void DilateSse41(const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
                 int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                 int32_t destinationRowOrigin, int32_t destinationColumnOrigin)
{
    DilateKernel<Sse41>(kernel, source, rowOrigin, columnOrigin, rows, columns, destination,
                        destinationRowOrigin, destinationColumnOrigin);
}

}  // namespace glowrows
