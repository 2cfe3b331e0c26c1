// The folded dilation for processors with AVX2: sixteen cells per register.
#include <immintrin.h>

#include "gui/Painter/GlowKernels.h"

namespace {

struct Avx2 {
    using R = __m256i;
    static constexpr int32_t Lanes = 16;

    static R Zero() { return _mm256_setzero_si256(); }
    static R Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
    static void Store(uint16_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
    static R Max(R a, R b) { return _mm256_max_epu16(a, b); }
    static R Mul(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static __m128i ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
    static R Shift(R v, __m128i count) { return _mm256_srl_epi16(v, count); }
    // sixteen values of at most 65535; the pack works per 128-bit lane, the permute puts the
    // four groups of four back in order
    static R Narrow(const int32_t* p)
    {
        const R packed = _mm256_packus_epi32(_mm256_loadu_si256(reinterpret_cast<const R*>(p)),
                                             _mm256_loadu_si256(reinterpret_cast<const R*>(p + 8)));
        return _mm256_permute4x64_epi64(packed, 0xD8);
    }
    static void StoreWide(int32_t* p, R v)
    {
        _mm256_storeu_si256(reinterpret_cast<R*>(p), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<R*>(p + 8),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)));
    }
};

}  // namespace

namespace glowrows {

void DilateAvx2(const FoldedKernel& kernel, IntensityPlane source, int32_t rowOrigin,
                int32_t columnOrigin, int32_t rows, int32_t columns, IntensityPlane destination,
                int32_t destinationRowOrigin, int32_t destinationColumnOrigin)
{
    DilateKernel<Avx2>(kernel, source, rowOrigin, columnOrigin, rows, columns, destination,
                       destinationRowOrigin, destinationColumnOrigin);
}

}  // namespace glowrows
