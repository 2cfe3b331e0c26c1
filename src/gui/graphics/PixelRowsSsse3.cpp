// The row kernels for processors with SSSE3: one group of eight pixels per register.
#include <tmmintrin.h>

#include "gui/graphics/PixelKernels.h"
#include "gui/graphics/PixelRowsIsa.h"

namespace {

// Lanes = 1: blend steps of 8 pixels and premultiply registers of 4, with one group of eight per
// register in the blend.
struct Ssse3 {
    using R = __m128i;
    static constexpr int Lanes = 1;

    static R Zero() { return _mm_setzero_si128(); }
    static R Set8(char v) { return _mm_set1_epi8(v); }
    static R Set16(short v) { return _mm_set1_epi16(v); }
    static R Set32(int v) { return _mm_set1_epi32(v); }
    template <class... B>
    static R Pattern(B... bytes) { return _mm_setr_epi8(static_cast<char>(bytes)...); }

    static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
    static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
    // With one group per register the stride has nothing to select, so it is ignored.
    static R LoadGroups(const uint8_t* p, int) { return Load(p); }
    static R LoadHalfGroups(const uint8_t* p, int)
    {
        // Reads just the 8 bytes of the target group's last third and zeroes the upper half.
        return _mm_loadl_epi64(reinterpret_cast<const R*>(p));
    }
    static void StoreGroups(uint8_t* p, int, R v) { Store(p, v); }
    static void StoreHalfGroups(uint8_t* p, int, R v)
    {
        // Writes only the low 8 bytes, ending the 24-byte target group exactly.
        _mm_storel_epi64(reinterpret_cast<R*>(p), v);
    }

    // Byte i becomes byte pattern[i] of v, or 0 where the pattern byte is negative, as the -1
    // entries in the kernels' patterns are.
    static R Shuffle(R v, R pattern) { return _mm_shuffle_epi8(v, pattern); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R MulLo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R MulHiU16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R Srli16(R a, int n) { return _mm_srli_epi16(a, n); }
    static R UnpackLo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
    static R UnpackHi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
    static R UnpackLo32(R a, R b) { return _mm_unpacklo_epi32(a, b); }
    static R UnpackHi32(R a, R b) { return _mm_unpackhi_epi32(a, b); }
    static R PackUs16(R a, R b) { return _mm_packus_epi16(a, b); }
    static R CmpEq8(R a, R b) { return _mm_cmpeq_epi8(a, b); }
    static R CmpEq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R CmpEq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static bool AllSet(R mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    // Mask bits 8..15 are register bytes 8..15, the alpha plane when the kernel tests its
    // R-and-alpha register.
    static bool HighHalvesSet(R mask) { return (_mm_movemask_epi8(mask) & 0xFF00) == 0xFF00; }
};

}  // namespace

namespace pixelrows {

int BlendStraightSsse3(const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    // Opacity 255 uses the FullOpacity kernel, which skips the fractional weights.
    return opacity == 255 ? BlendStraightKernel<Ssse3, true>(source, target, count, opacity)
                          : BlendStraightKernel<Ssse3, false>(source, target, count, opacity);
}

// Returns a multiple of 4; Premultiply continues from there pixel by pixel.
int PremultiplySsse3(uint8_t* pixels, int count) { return PremultiplyKernel<Ssse3>(pixels, count); }

}  // namespace pixelrows
