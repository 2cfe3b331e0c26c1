// The forms of the key-range mask: every form this processor runs marks exactly the pixels
// whose blue, green and red lie in their ranges, for every row length.
#include "gui/graphics/KeyRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using keyrows::Form;
using keyrows::KeyRange;

namespace {

const Form AllForms[] = {Form::Sse2, Form::Avx2};

std::string Name(Form form) { return form == Form::Sse2 ? "sse2" : "avx2"; }

bool InRange(const uint8_t* p, const KeyRange& range)
{
    return p[0] >= range.low[0] && p[0] <= range.high[0] && p[1] >= range.low[1] &&
           p[1] <= range.high[1] && p[2] >= range.low[2] && p[2] <= range.high[2];
}

// Channels near the range's edges (one below, the bounds, one above), or anything.
uint8_t Near(uint8_t low, uint8_t high, std::mt19937& random)
{
    const int picks[] = {low - 1, low, low + 1, high - 1, high, high + 1, int(random() % 256)};
    return uint8_t(picks[random() % 7]);
}

}  // namespace

TEST(KeyRowsTest, EveryFormMarksExactlyThePixelsInTheRange)
{
    struct Case { const char* name; KeyRange range; };
    const Case cases[] = {
        {"one colour, fourth byte free", {{255, 0, 255, 0}, {255, 0, 255, 255}}},
        {"ranges up to 255", {{250, 10, 200, 0}, {255, 30, 255, 255}}},
        {"ranges from 0", {{0, 0, 0, 0}, {3, 90, 17, 255}}},
        {"every colour", {{0, 0, 0, 0}, {255, 255, 255, 255}}},
    };
    std::mt19937 random(11);
    for (Form form : AllForms) {
        if (!keyrows::Runs(form)) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(Name(form) + ", " + c.name);
            for (int count : {0, 1, 3, 4, 7, 8, 15, 31, 63, 64, 65, 100, 127, 128, 129, 1020}) {
                std::vector<uint8_t> pixels(4 * count);
                for (int x = 0; x < count; ++x)
                    for (int b = 0; b < 4; ++b)
                        pixels[4 * x + b] = Near(c.range.low[b], c.range.high[b], random);
                // a guard word past the mask's own words must keep its value
                std::vector<uint64_t> mask(keyrows::MaskWords(count) + 1, 0x5A5A5A5A5A5A5A5Aull);
                keyrows::CutMask(form, pixels.data(), count, c.range, mask.data());
                std::vector<uint64_t> expected(mask.size(), 0);
                expected.back() = 0x5A5A5A5A5A5A5A5Aull;
                for (int x = 0; x < count; ++x)
                    if (InRange(&pixels[4 * x], c.range)) expected[x / 64] |= uint64_t(1) << (x % 64);
                EXPECT_EQ(mask, expected) << count << " pixels";
            }
        }
    }
}
