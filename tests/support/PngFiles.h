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

// A PNG as the file stores it, for pictures the encoder above cannot make: palettes,
// transparency chunks, grey, 16-bit samples, interlacing.
struct RawPng {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 8;       // 8 or 16
    uint8_t colorType = 6;      // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;    // Adam7
    std::vector<uint8_t> samples;        // rows top first, without filter bytes; 16-bit big-endian
    std::vector<uint8_t> palette;        // PLTE: red, green, blue per entry
    std::vector<uint8_t> transparency;   // tRNS contents; no chunk when empty
};

// The file's bytes: signature, IHDR, PLTE and tRNS when given, one IDAT of stored (uncompressed)
// deflate blocks, IEND.
std::string EncodePng(const RawPng& png);

}  // namespace testsupport
