// The SSE2 form of the key-range mask (every processor the program runs on has SSE2), the few
// pixels left after its last whole register, and the choice of form.
#include "gui/graphics/KeyRows.h"

#include <algorithm>
#include <emmintrin.h>

#include "gui/graphics/KeyKernels.h"

namespace keyrows {

int CutMaskAvx2(const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask);

}  // namespace keyrows

namespace {

struct Sse2 {
    using R = __m128i;
    static constexpr int Pixels = 4;

    static R Set32(int v) { return _mm_set1_epi32(v); }
    static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
    static unsigned InRange(R pixels, R low, R high)
    {
        const R outside = _mm_or_si128(_mm_subs_epu8(low, pixels), _mm_subs_epu8(pixels, high));
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(outside, _mm_setzero_si128()))));
    }
};

keyrows::Form Detect()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? keyrows::Form::Avx2 : keyrows::Form::Sse2;
}

bool InRange(const uint8_t* p, const keyrows::KeyRange& range)
{
    for (int c = 0; c < 3; ++c)
        if (p[c] < range.low[c] || p[c] > range.high[c]) return false;
    return true;
}

}  // namespace

namespace keyrows {

Form BestForm()
{
    static const Form best = Detect();
    return best;
}

bool Runs(Form form) { return form <= BestForm(); }

void CutMask(Form form, const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask)
{
    std::fill(mask, mask + MaskWords(count), uint64_t(0));
    int done = 0;
    if (form == Form::Avx2) done = CutMaskAvx2(pixels, count, range, mask);
    // what is left is shorter than an AVX2 step, maybe not an SSE2 one
    done = CutMaskKernel<Sse2>(pixels, done, count, range, mask);
    for (int x = done; x < count; ++x)
        if (InRange(pixels + 4 * x, range)) mask[x / WordBits] |= uint64_t(1) << (x % WordBits);
}

void CutMask(const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask)
{
    CutMask(BestForm(), pixels, count, range, mask);
}

}  // namespace keyrows
