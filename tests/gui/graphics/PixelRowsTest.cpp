// The row forms of the straight blend and of premultiplication: every form this processor runs
// gives the exact truncated result, for every opacity and alpha and for every row length.
#include "gui/graphics/PixelRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using pixelrows::Form;

namespace {

const Form AllForms[] = {Form::Portable, Form::Ssse3, Form::Avx2};

std::string Name(Form form)
{
    return form == Form::Portable ? "portable" : form == Form::Ssse3 ? "ssse3" : "avx2";
}

// The largest e with 65025 * e <= s * P + d * (65025 - P): s * a + d * (1 - a), truncated.
uint8_t Blended(int s, int d, int opacity, int alpha)
{
    const int64_t p = int64_t(opacity) * alpha;
    return static_cast<uint8_t>((s * p + d * (65025 - p)) / 65025);
}

struct Row {
    std::vector<uint8_t> source, target;
};

// Pixel j has alpha j % 256, or with runs: 20 opaque, 20 clear, 20 of j % 256 in turn, so that
// whole vector steps are opaque or clear. Colours random, every fifth pixel's target equal to its
// source.
Row RandomRow(int count, bool runs, std::mt19937& random)
{
    Row row{std::vector<uint8_t>(4 * count), std::vector<uint8_t>(3 * count)};
    for (int j = 0; j < count; ++j) {
        for (int c = 0; c < 3; ++c) {
            row.source[4 * j + c] = uint8_t(random());
            row.target[3 * j + c] = j % 5 == 0 ? row.source[4 * j + c] : uint8_t(random());
        }
        const int run = j / 20 % 3;
        row.source[4 * j + 3] = !runs || run == 2 ? uint8_t(j) : run == 0 ? 255 : 0;
    }
    return row;
}

}  // namespace

TEST(PixelRowsTest, EveryFormBlendsExactlyAtEveryOpacityAndAlpha)
{
    std::mt19937 random(7);
    for (Form form : AllForms) {
        if (!pixelrows::Runs(form)) continue;
        SCOPED_TRACE(Name(form));
        int wrong = 0;
        for (int opacity = 0; opacity < 256; ++opacity) {
            for (int pass = 0; pass < 4; ++pass) {
                Row row = RandomRow(256 + 13, pass % 2 == 1, random);
                const Row before = row;
                pixelrows::BlendStraight(form, row.source.data(), row.target.data(), 256 + 13,
                                         uint8_t(opacity));
                EXPECT_EQ(row.source, before.source);
                for (int j = 0; j < 256 + 13; ++j)
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t expected = Blended(before.source[4 * j + c],
                                                         before.target[3 * j + c], opacity,
                                                         before.source[4 * j + 3]);
                        if (row.target[3 * j + c] != expected && ++wrong < 5)
                            ADD_FAILURE() << "opacity " << opacity << " pixel " << j;
                    }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PixelRowsTest, EveryFormPremultipliesEveryColourAndAlpha)
{
    for (Form form : AllForms) {
        if (!pixelrows::Runs(form)) continue;
        SCOPED_TRACE(Name(form));
        std::vector<uint8_t> pixels;
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                pixels.insert(pixels.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 3), uint8_t(a)});
        pixelrows::Premultiply(form, pixels.data(), 256 * 256);
        int wrong = 0;
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                const uint8_t* p = &pixels[4 * (256 * a + c)];
                const bool right = p[0] == c * a / 255 && p[1] == (255 - c) * a / 255 &&
                                   p[2] == (c / 3) * a / 255 && p[3] == a;
                if (!right && ++wrong < 5) ADD_FAILURE() << "colour " << c << " alpha " << a;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PixelRowsTest, EveryFormWritesOnlyTheRowsPixels)
{
    // Lengths around the vector steps (8 and 16 pixels); guard bytes after each row.
    constexpr int Guard = 64;
    for (Form form : AllForms) {
        if (!pixelrows::Runs(form)) continue;
        for (int count = 0; count <= 40; ++count) {
            SCOPED_TRACE(Name(form) + ", " + std::to_string(count) + " pixels");
            std::vector<uint8_t> source(4 * count + Guard, 0x80);   // half alpha everywhere
            std::vector<uint8_t> target(3 * count + Guard, 0x11);
            std::vector<uint8_t> pixels(4 * count + Guard, 0x80);
            pixelrows::BlendStraight(form, source.data(), target.data(), count, 200);
            pixelrows::Premultiply(form, pixels.data(), count);
            for (int i = 0; i < 3 * count; ++i)
                ASSERT_EQ(target[i], Blended(0x80, 0x11, 200, 0x80)) << "byte " << i;
            for (int i = 3 * count; i < 3 * count + Guard; ++i)
                ASSERT_EQ(target[i], 0x11) << "guard byte " << i;
            for (int i = 0; i < 4 * count + Guard; ++i)
                ASSERT_EQ(pixels[i], i < 4 * count && i % 4 != 3 ? 0x40 : 0x80) << "byte " << i;
        }
    }
}
