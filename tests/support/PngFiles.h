// Test pictures as PNG file contents, written with picrw's own encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of a PNG of width by height: colorType 6 takes RGBA pixels, 2 RGB pixels, rows top
// first. Needs picrw.dll beside the test program; empty when it cannot be used.
std::string MakePng(uint32_t width, uint32_t height, int32_t colorType,
                    const std::vector<uint8_t>& pixels);

}  // namespace testsupport
