// Which pixels of a row of 32-bit pixels lie in a key colour range, as a bit mask, in a form
// for each processor that has it. Every form gives the same bits.
#pragma once

#include <cstdint>

namespace keyrows {

enum class Form { Sse2, Avx2 };

// The fastest form this processor runs; the calls without a form use it.
Form BestForm();
bool Runs(Form form);

// Inclusive bounds of blue, green, red and the fourth byte (0..255 there: never looked at).
struct KeyRange {
    uint8_t low[4];
    uint8_t high[4];
};

inline constexpr int WordBits = 64;
constexpr int MaskWords(int count) { return (count + WordBits - 1) / WordBits; }

// Bit x % 64 of word x / 64 is set when pixel x is in the range; the bits past count are 0.
// mask holds MaskWords(count) words.
void CutMask(Form form, const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask);
void CutMask(const uint8_t* pixels, int count, const KeyRange& range, uint64_t* mask);

}  // namespace keyrows
