/*
 * Tests picrw's PNG reader against its own encoder and against hand-built files. Encode fills the
 * rows that AllocatePngData makes and writes them through Append into a string. ReadPngEx reads
 * such a string back through ReadSome, which hands out at most seven bytes per call and counts the
 * calls. Pixels flattens the decoded rows into one byte vector, laid out as Encode takes them, so
 * a round trip compares with one equality. Files the encoder cannot make, such as palettes, tRNS
 * and 16-bit samples, come from testsupport::EncodePng.
 */
#include "PngData.h"

#include "PngFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The bytes a read hands out, the position reached in them, the largest piece per call and the
// number of calls so far.
struct Source {
    std::string bytes;
    size_t at = 0;
    int32_t chunk = 7;   // small reads: the decoder must keep asking
    int calls = 0;
};

int32_t __stdcall ReadSome(void* user, void* buffer, int32_t count)
{
    auto* s = static_cast<Source*>(user);
    ++s->calls;
    // n is the smallest of what the reader asked for, the chunk size and what is left. With 20
    // bytes left, 4096 asked and chunk 7, n is 7; at the end it is 0, which is how the reader sees
    // the end of the data.
    size_t n = std::min<size_t>({size_t(count), size_t(s->chunk), s->bytes.size() - s->at});
    std::copy_n(s->bytes.data() + s->at, n, static_cast<char*>(buffer));
    s->at += n;
    return int32_t(n);
}

// Keeps every byte it is given and reports all count bytes as written, so the encoder never sees a
// short write.
int32_t __stdcall Append(void* user, const void* buffer, int32_t count)
{
    static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), count);
    return count;
}

std::string Encode(uint32_t width, uint32_t height, int32_t colorType, const std::vector<uint8_t>& pixels)
{
    PngData data{};
    EXPECT_EQ(AllocatePngData(&data, width, height, colorType), 1);
    // Four bytes per pixel for RGBA and three otherwise, and pixels must hold height such rows,
    // top first. A 3 by 2 RGBA picture has 12-byte rows and 24 bytes in all.
    const size_t rowBytes = width * (colorType == PngColorRgba ? 4 : 3);
    for (uint32_t y = 0; y < height; ++y) std::copy_n(pixels.data() + y * rowBytes, rowBytes, data.Rows[y]);
    std::string file;
    EXPECT_EQ(WritePngEx(&data, Append, &file), 1);
    FreePngData(&data);
    return file;
}

std::vector<uint8_t> Pixels(const PngData& data)
{
    // The same row size rule as Encode, so a picture that comes back unchanged compares equal to
    // the vector that went in.
    const size_t rowBytes = data.Width * (data.ColorType == PngColorRgba ? 4 : 3);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < data.Height; ++y) out.insert(out.end(), data.Rows[y], data.Rows[y] + rowBytes);
    return out;
}

}  // namespace

TEST(PicrwTest, RgbaPicturesComeBackRowByRowAsRedGreenBlueAlpha)
{
    const std::vector<uint8_t> pixels = {
        200, 100, 50, 128,   10, 20, 30, 255,   1, 2, 3, 0,
        0, 0, 0, 255,        255, 255, 255, 64, 90, 80, 70, 1,
    };
    Source source{Encode(3, 2, PngColorRgba, pixels)};
    // Bytes 1 to 3 of a PNG signature spell PNG, so this shows the encoder produced a PNG before
    // the reader is judged.
    ASSERT_EQ(source.bytes.substr(1, 3), "PNG");

    PngData data{};
    ASSERT_EQ(ReadPngEx(&data, ReadSome, &source), 1);
    // Taking the whole file in one read would fail this. A 100-byte file needs at least 15
    // seven-byte reads, which is more than 100 / 7 = 14.
    EXPECT_GT(source.calls, int(source.bytes.size() / 7));
    EXPECT_EQ(data.Width, 3u);
    EXPECT_EQ(data.Height, 2u);
    EXPECT_EQ(data.ColorType, PngColorRgba);
    EXPECT_EQ(Pixels(data), pixels);
    EXPECT_EQ(FreePngData(&data), 1);
    // Releasing also resets Rows to null, so a second release finds nothing to free.
    EXPECT_EQ(data.Rows, nullptr);
}

TEST(PicrwTest, PicturesWithoutAlphaComeBackAsThreeBytePixels)
{
    const std::vector<uint8_t> pixels = {200, 100, 50, 7, 8, 9};
    Source source{Encode(2, 1, PngColorRgb, pixels)};
    PngData data{};
    ASSERT_EQ(ReadPngEx(&data, ReadSome, &source), 1);
    // Only rules out RGBA; the three-byte pixels below confirm that the rows came back as RGB.
    EXPECT_NE(data.ColorType, PngColorRgba);
    EXPECT_EQ(Pixels(data), pixels);
    FreePngData(&data);
}

TEST(PicrwTest, DataThatIsNoPngFailsAndLeavesNothingToRelease)
{
    // Three kinds of bad input: no bytes at all, text that is not a PNG, and a correct signature
    // followed by bytes that are no IHDR chunk.
    const std::string cases[] = {"", "not a png file at all", std::string("\x89PNG\r\n\x1a\n", 8) + "broken header"};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        Source source{bytes};
        PngData data{};
        EXPECT_EQ(ReadPngEx(&data, ReadSome, &source), 0);
        // A failed read leaves Rows null, so the caller has nothing to release.
        EXPECT_EQ(data.Rows, nullptr);
    }
}

// Any transparency in the file, an alpha channel or a tRNS chunk, gives RGBA rows; everything
// else gives RGB rows. 16-bit samples are rounded to 8 bits: 0x01C9 is 2, not 1.
TEST(PicrwTest, TheRowsHaveAlphaExactlyWhenTheFileHasTransparency)
{
    using testsupport::RawPng;
    struct Case {
        const char* name;
        RawPng png;
        int32_t colorType;
        std::vector<uint8_t> pixels;
    };
    // Worked examples. In the palette case with tRNS {128}, pixel index 1 is entry 1 (10, 20, 30),
    // which has no tRNS byte and so gets alpha 255, while index 0 gets 128. A grey tRNS value of
    // 0,7 makes grey 7 fully transparent. 0x01C9 is 457, and 457 / 257 is about 1.78, which rounds
    // to 2; 0x64FA is 25850, and 25850 / 257 is about 100.6, which rounds to 101.
    const Case cases[] = {
        {"palette with tRNS", {2, 1, 8, 3, false, {1, 0}, {200, 100, 50, 10, 20, 30}, {128}}, PngColorRgba,
         {10, 20, 30, 255, 200, 100, 50, 128}},
        {"palette", {2, 1, 8, 3, false, {1, 0}, {200, 100, 50, 10, 20, 30}, {}}, PngColorRgb,
         {10, 20, 30, 200, 100, 50}},
        {"grey with alpha", {1, 1, 8, 4, false, {90, 100}, {}, {}}, PngColorRgba, {90, 90, 90, 100}},
        {"grey with a tRNS value", {2, 1, 8, 0, false, {90, 7}, {}, {0, 7}}, PngColorRgba,
         {90, 90, 90, 255, 7, 7, 7, 0}},
        {"RGB with a tRNS colour", {1, 1, 8, 2, false, {1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}}, PngColorRgba,
         {1, 2, 3, 0}},
        {"16-bit RGB", {1, 1, 16, 2, false, {0x01, 0xC9, 0x64, 0xFA, 0xFF, 0xFF}, {}, {}}, PngColorRgb,
         {2, 101, 255}},
        {"16-bit RGBA", {1, 1, 16, 6, false, {0x01, 0xC9, 0x80, 0x80, 0, 0, 0x64, 0xFA}, {}, {}}, PngColorRgba,
         {2, 128, 0, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written as its own file, so the reader sees exactly the chunks and samples
        // listed.
        Source source{testsupport::EncodePng(c.png)};
        PngData data{};
        ASSERT_EQ(ReadPngEx(&data, ReadSome, &source), 1);
        EXPECT_EQ(data.ColorType, c.colorType);
        EXPECT_EQ(Pixels(data), c.pixels);
        FreePngData(&data);
    }
}
