// The row kernels for processors with AVX2: two groups of eight pixels per register.
#include <immintrin.h>

#include "gui/graphics/PixelKernels.h"
#include "gui/graphics/PixelRowsIsa.h"

namespace {

// Lanes = 2 makes the blend step 16 pixels and a premultiply register 8; in the blend each 128-bit
// lane holds one group of eight pixels.
struct Avx2 {
    using R = __m256i;
    static constexpr int Lanes = 2;

    static R Zero() { return _mm256_setzero_si256(); }
    static R Set8(char v) { return _mm256_set1_epi8(v); }
    static R Set16(short v) { return _mm256_set1_epi16(v); }
    static R Set32(int v) { return _mm256_set1_epi32(v); }
    template <class... B>
    static R Pattern(B... bytes)
    {
        // One pattern goes to both lanes, as _mm256_shuffle_epi8 picks bytes only within a lane;
        // an index of -1 has its top bit set and yields 0.
        return _mm256_broadcastsi128_si256(_mm_setr_epi8(static_cast<char>(bytes)...));
    }

    static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
    static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
    // one group in each lane: the second group starts `stride` bytes after the first
    static R LoadGroups(const uint8_t* p, int stride)
    {
        // The blend kernel passes stride 32 for source pixels (eight 4-byte pixels per group) and
        // 24 for target pixels, so lane 1 reads the next group.
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride)), 1);
    }
    static R LoadHalfGroups(const uint8_t* p, int stride)
    {
        // Only 8 bytes per group, the last third of a 24-byte target group, so nothing past the
        // group is read.
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), 1);
    }
    static void StoreGroups(uint8_t* p, int stride, R v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        // Lane 0 goes to p and lane 1 to p + stride, the reverse of LoadGroups.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
    }
    static void StoreHalfGroups(uint8_t* p, int stride, R v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        // 8-byte stores write the last third of a 24-byte target group without touching the bytes
        // after it.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
    }

    static R Shuffle(R v, R pattern) { return _mm256_shuffle_epi8(v, pattern); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R MulLo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulHiU16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R Srli16(R a, int n) { return _mm256_srli_epi16(a, n); }
    static R UnpackLo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
    static R UnpackHi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
    static R UnpackLo32(R a, R b) { return _mm256_unpacklo_epi32(a, b); }
    static R UnpackHi32(R a, R b) { return _mm256_unpackhi_epi32(a, b); }
    static R PackUs16(R a, R b) { return _mm256_packus_epi16(a, b); }
    static R CmpEq8(R a, R b) { return _mm256_cmpeq_epi8(a, b); }
    static R CmpEq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    static R CmpEq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    // 32 mask bits all set read as -1 in a signed int.
    static bool AllSet(R mask) { return _mm256_movemask_epi8(mask) == -1; }
    static bool HighHalvesSet(R mask)
    {
        // Bytes 8..15 of each lane are mask bits 8..15 and 24..31; in the blend's R plane register
        // these are the alpha bytes of all 16 pixels.
        const unsigned high = 0xFF00FF00u;
        return (static_cast<unsigned>(_mm256_movemask_epi8(mask)) & high) == high;
    }
};

}  // namespace

namespace pixelrows {

int BlendStraightAvx2(const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    // Opacity 255 takes the kernel whose weights skip the p0 and q0 fraction; both give the same
    // bytes.
    return opacity == 255 ? BlendStraightKernel<Avx2, true>(source, target, count, opacity)
                          : BlendStraightKernel<Avx2, false>(source, target, count, opacity);
}

int PremultiplyAvx2(uint8_t* pixels, int count) { return PremultiplyKernel<Avx2>(pixels, count); }

}  // namespace pixelrows
