// The key-range mask for processors with AVX2: eight pixels per register.
#include <immintrin.h>

#include "gui/graphics/KeyKernels.h"

namespace {

// Eight pixels per load; 64 % 8 is 0, so a register's bits stay in one mask word.
struct Avx2 {
    using R = __m256i;
    static constexpr int Pixels = 8;

    static R Set32(int v) { return _mm256_set1_epi32(v); }
    static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
    static unsigned InRange(R pixels, R low, R high)
    {
        const R outside =
            _mm256_or_si256(_mm256_subs_epu8(low, pixels), _mm256_subs_epu8(pixels, high));
        // Bit i of the movemask is the sign of 32-bit lane i, so bit i stands for pixel i.
        return unsigned(_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(outside, _mm256_setzero_si256()))));
    }
};

}  // namespace

namespace keyrows {

int CutMaskAvx2(const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask)
{
    // CutMask continues with SSE2 from the index returned.
    return CutMaskKernel<Avx2>(pixels, 0, count, range, mask);
}

}  // namespace keyrows
