// The portable row forms and the choice of form.
#include "gui/graphics/PixelRows.h"

#include "gui/graphics/PixelRowsIsa.h"

namespace pixelrows {

namespace {

// 65025 is P + Q for every blend, so alpha 255 at opacity 255 gives P = Full and the source colour
// exactly.
constexpr uint32_t Full = 255 * 255;

// Called once through BestForm's static; the order Portable < Ssse3 < Avx2 is what Runs and the >=
// tests compare.
Form Detect()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Form::Avx2;
    if (__builtin_cpu_supports("ssse3")) return Form::Ssse3;
    return Form::Portable;
}

void BlendStraightPortable(const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    for (int j = 0; j < count; ++j, source += 4, target += 3) {
        const uint32_t p = uint32_t(opacity) * source[3];
        if (p == 0) continue;   // the target keeps its colour
        // Example: opacity 255, alpha 128, s 200, d 100 give p 32640 and q 32385, and (6528000 +
        // 3238500) / 65025 truncates to 150; the sum stays below 2^32.
        const uint32_t q = Full - p;
        for (int c = 0; c < 3; ++c)
            target[c] = static_cast<uint8_t>((source[c] * p + target[c] * q) / Full);
    }
}

void PremultiplyPortable(uint8_t* pixels, int count)
{
    for (int j = 0; j < count; ++j, pixels += 4)
        for (int c = 0; c < 3; ++c) pixels[c] = static_cast<uint8_t>(pixels[c] * pixels[3] / 255);
}

}  // namespace

Form BestForm()
{
    static const Form best = Detect();
    return best;
}

bool Runs(Form form) { return form <= BestForm(); }

void BlendStraight(Form form, const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    if (opacity == 0) return;   // every colour stays
    int done = 0;
    if (form == Form::Avx2) done = BlendStraightAvx2(source, target, count, opacity);
    // Each form starts where the last one stopped: count 30 on AVX2 blends 16 pixels there, 8 in
    // SSSE3 and 6 portably.
    if (form >= Form::Ssse3)   // what is left is shorter than an AVX2 step, maybe not an SSSE3 one
        done += BlendStraightSsse3(source + 4 * done, target + 3 * done, count - done, opacity);
    BlendStraightPortable(source + 4 * done, target + 3 * done, count - done, opacity);
}

void BlendStraight(const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    BlendStraight(BestForm(), source, target, count, opacity);
}

void Premultiply(Form form, uint8_t* pixels, int count)
{
    int done = 0;
    if (form == Form::Avx2) done = PremultiplyAvx2(pixels, count);
    // Premultiply registers hold 8 and 4 pixels: count 30 on AVX2 does 24, then 4, then 2
    // portably.
    if (form >= Form::Ssse3) done += PremultiplySsse3(pixels + 4 * done, count - done);
    PremultiplyPortable(pixels + 4 * done, count - done);
}

void Premultiply(uint8_t* pixels, int count) { Premultiply(BestForm(), pixels, count); }

}  // namespace pixelrows
