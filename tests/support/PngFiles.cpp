// Test pictures written with picrw's encoder.
#include "PngFiles.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "ChildProcess.h"

namespace testsupport {

namespace {

// Matches the layout of the structure that picrw's exports fill; it is declared here because picrw
// is loaded at run time.
struct PngData {
    uint32_t Width, Height, Reserved1;
    int32_t ColorType;
    uint32_t Reserved2;
    uint8_t** Rows;
};
using WriteCallback = int32_t(__stdcall*)(void*, const void*, int32_t);

// Keeps every byte and reports all of them written, as the encoder's write callback has to.
int32_t __stdcall Append(void* user, const void* buffer, int32_t count)
{
    static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), count);
    return count;
}

}  // namespace

// Loads picrw.dll from beside the test program and looks up three of its exports by name. An empty
// string results if the library or any export is missing, or if AllocatePngData fails.
std::string MakePng(uint32_t width, uint32_t height, int32_t colorType,
                    const std::vector<uint8_t>& pixels)
{
    HMODULE picrw = LoadLibraryW(BesideTestProgram(L"picrw.dll").c_str());
    if (!picrw)
        return {};
    auto allocate = reinterpret_cast<int32_t(__stdcall*)(PngData*, uint32_t, uint32_t, int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "AllocatePngData")));
    auto write = reinterpret_cast<int32_t(__stdcall*)(PngData*, WriteCallback, void*)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "WritePngEx")));
    auto release = reinterpret_cast<int32_t(__stdcall*)(PngData*)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "FreePngData")));
    std::string file;
    PngData data{};
    if (allocate && write && release && allocate(&data, width, height, colorType)) {
        // Four bytes per pixel for colour type 6 and three otherwise, rows top first.
        const size_t rowBytes = width * (colorType == 6 ? 4 : 3);
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(pixels.data() + y * rowBytes, rowBytes, data.Rows[y]);
        write(&data, Append, &file);
        release(&data);
    }
    // Unloaded only after the data has been released, because FreePngData runs code inside the
    // library.
    FreeLibrary(picrw);
    return file;
}

namespace {

// PNG's CRC-32 of bytes from the index from to the end. The 256-entry table is built once, at the
// first call.
uint32_t Crc32(const std::string& bytes, size_t from)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) c = table[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
}

// Writes the length, the type, the data and then a CRC. The CRC starts at typeAt, so it covers the
// type and the data but not the length.
void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBigEndian(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    PutBigEndian(out, Crc32(out, typeAt));
}

// A zlib stream of stored deflate blocks.
std::string Stored(const std::string& data)
{
    // The two-byte zlib header, followed by deflate blocks that are stored rather than compressed.
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
        // A stored block holds at most 65535 bytes, so 70000 bytes make two blocks, of 65535 and
        // 4465 bytes. Empty data still gets one empty final block, because the loop runs at least
        // once.
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        out.push_back(char(last ? 1 : 0));
        // LEN in little-endian order, then NLEN, its ones' complement, which the reader checks
        // against it.
        out.push_back(char(n & 0xFF));
        out.push_back(char(n >> 8));
        out.push_back(char(~n & 0xFF));
        out.push_back(char((~n >> 8) & 0xFF));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    // The Adler-32 of the uncompressed data ends the zlib stream, stored big-endian.
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(out, b << 16 | a);
    return out;
}

// Samples per pixel for each colour type: 16-bit RGB, for example, has 3 channels of 2 bytes each,
// so 6 bytes per pixel.
size_t Channels(uint8_t colorType)
{
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;   // grey, palette
    }
}

}  // namespace

std::string EncodePng(const RawPng& png)
{
    const size_t pixelBytes = Channels(png.colorType) * png.bitDepth / 8;
    const size_t rowBytes = png.width * pixelBytes;
    // Filter type 0 before every row of every pass.
    std::string raw;
    // One Adam7 pass, or the whole picture when the steps are 1. Each row of the pass gets filter
    // byte 0 and then the pixels at x0, x0 + dx and so on. A pass that starts right of the picture
    // adds no rows.
    auto addPass = [&](uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
        if (x0 >= png.width) return;
        for (uint32_t y = y0; y < png.height; y += dy) {
            raw.push_back('\0');
            for (uint32_t x = x0; x < png.width; x += dx)
                raw.append(reinterpret_cast<const char*>(png.samples.data() + y * rowBytes + x * pixelBytes),
                           pixelBytes);
        }
    };
    if (png.interlaced) {
        // The start column, start row, column step and row step of each of the seven passes.
        const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) addPass(p[0], p[1], p[2], p[3]);
    } else {
        addPass(0, 0, 1, 1);
    }

    std::string file("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, png.width);
    PutBigEndian(header, png.height);
    // Compression method 0, filter method 0, and then the interlace flag.
    header += {char(png.bitDepth), char(png.colorType), 0, 0, char(png.interlaced ? 1 : 0)};
    PutChunk(file, "IHDR", header);
    // The chunks go in the order PNG requires: PLTE before tRNS, and both before IDAT.
    if (!png.palette.empty()) PutChunk(file, "PLTE", std::string(png.palette.begin(), png.palette.end()));
    if (!png.transparency.empty())
        PutChunk(file, "tRNS", std::string(png.transparency.begin(), png.transparency.end()));
    PutChunk(file, "IDAT", Stored(raw));
    PutChunk(file, "IEND", "");
    return file;
}

}  // namespace testsupport
