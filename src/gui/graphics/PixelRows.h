// The per-row pixel work behind BlendStraight and PremultiplyAlpha, in a portable form and in
// vector forms for the processors that have them. Every form gives the same bytes.
#pragma once

#include <cstdint>

namespace pixelrows {

enum class Form { Portable, Ssse3, Avx2 };

// The fastest form this processor runs; the calls without a form use it.
Form BestForm();
bool Runs(Form form);

// count pixels: 32-bit straight-alpha source, 24-bit target. Each colour becomes
// (s * P + d * (65025 - P)) / 65025 with P = opacity * alpha, truncated: s * a + d * (1 - a)
// with a = opacity/255 * alpha/255, computed exactly.
void BlendStraight(Form form, const uint8_t* source, uint8_t* target, int count, uint8_t opacity);
void BlendStraight(const uint8_t* source, uint8_t* target, int count, uint8_t opacity);

// count 32-bit pixels in place: c := c * alpha / 255, truncated; alpha stays.
void Premultiply(Form form, uint8_t* pixels, int count);
void Premultiply(uint8_t* pixels, int count);

}  // namespace pixelrows
