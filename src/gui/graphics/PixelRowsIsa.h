// The row kernels built for one instruction set each; see PixelRows.h for what they compute.
#pragma once

#include <cstdint>

namespace pixelrows {

// Each does the leading whole steps of a row and returns how many pixels it did.
int BlendStraightSsse3(const uint8_t* source, uint8_t* target, int count, uint8_t opacity);
int BlendStraightAvx2(const uint8_t* source, uint8_t* target, int count, uint8_t opacity);
int PremultiplySsse3(uint8_t* pixels, int count);
int PremultiplyAvx2(uint8_t* pixels, int count);

}  // namespace pixelrows
