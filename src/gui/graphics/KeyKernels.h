// The key-range test written once over a register type V (see KeyRows.cpp and KeyRowsAvx2.cpp,
// each compiled for its own instruction set). A pixel is in the range when no byte lies below
// its low bound or above its high bound: both saturating differences are 0.
//
// Include only in those two files: nothing here may be shared with code built for other
// processors.
#pragma once

#include <cstdint>

#include "gui/graphics/KeyRows.h"

namespace {

inline uint32_t Bytes(const uint8_t (&b)[4])
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Sets the bits of the whole registers of pixels from `from` (a multiple of V::Pixels) on, in a
// mask of zeros, and returns where they end.
template <class V>
int CutMaskKernel(const uint8_t* pixels, int from, int count, const keyrows::KeyRange& range,
                  uint64_t* mask)
{
    constexpr int Bits = keyrows::WordBits;
    static_assert(Bits % V::Pixels == 0, "a register's bits stay in one word");
    const auto low = V::Set32(static_cast<int>(Bytes(range.low)));
    const auto high = V::Set32(static_cast<int>(Bytes(range.high)));
    auto bitsAt = [&](int x) { return uint64_t(V::InRange(V::Load(pixels + 4 * x), low, high)); };
    int x = from;
    for (; x % Bits != 0 && x + V::Pixels <= count; x += V::Pixels)
        mask[x / Bits] |= bitsAt(x) << (x % Bits);
    for (; x + Bits <= count; x += Bits) {   // whole words in a register
        uint64_t bits = 0;
        for (int k = 0; k < Bits; k += V::Pixels) bits |= bitsAt(x + k) << k;
        mask[x / Bits] = bits;
    }
    for (; x + V::Pixels <= count; x += V::Pixels) mask[x / Bits] |= bitsAt(x) << (x % Bits);
    return x;
}

}  // namespace
