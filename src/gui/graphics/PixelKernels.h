// The vector row kernels, written once over a register type V (see PixelRowsSsse3.cpp and
// PixelRowsAvx2.cpp, each compiled for its own instruction set). A register holds one group of
// eight pixels per 128-bit lane; byte shuffles stay inside a lane.
//
// Blend colour: (s * P + d * Q) / 65025 with P = opacity * alpha and Q = 65025 - P. With
// P = 255 * p1 + p0 and Q = 255 * q1 + q0 (p0 + q0 is 0 or 255), X / 255 is
// (s * p1 + d * q1) + (s * p0 + d * q0) / 255 with each part below 65536, and the quotient of X
// by 65025 is that of floor(X / 255) by 255; so everything stays in 16-bit lanes. x / 255 for
// any 16-bit x is (x * 0x8081) >> 23.
//
// Include only in those two files: nothing here may be shared with code built for other
// processors.
#pragma once

#include <cstdint>

namespace {

template <class V>
inline typename V::R Div255(typename V::R x)
{
    return V::Srli16(V::MulHiU16(x, V::Set16(static_cast<short>(0x8081))), 7);
}

// c := c * alpha / 255 on two pixels in 16-bit lanes (per lane); the alpha lane is multiplied by
// 255, which leaves it as it is.
template <class V>
inline typename V::R PremultiplyTwo(typename V::R wide)
{
    const auto spread = V::Pattern(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1);
    const auto alphaLane = V::Pattern(0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0);
    const auto alpha = V::Or(V::Shuffle(wide, spread), alphaLane);
    return Div255<V>(V::MulLo16(wide, alpha));
}

// Premultiplies the leading whole registers of pixels and returns how many were done. Four
// registers are checked at once: opaque runs, the usual case, are only read.
template <class V>
int PremultiplyKernel(uint8_t* pixels, int count)
{
    constexpr int Step = 4 * V::Lanes;   // pixels per register
    const auto zero = V::Zero();
    const auto alphaBytes = V::Set32(static_cast<int>(0xFF000000));
    auto opaque = [&](typename V::R block) {   // alpha 255 changes nothing
        return V::AllSet(V::CmpEq32(V::And(block, alphaBytes), alphaBytes));
    };
    auto premultiply = [&](uint8_t* at, typename V::R block) {
        if (!opaque(block))
            V::Store(at, V::PackUs16(PremultiplyTwo<V>(V::UnpackLo8(block, zero)),
                                     PremultiplyTwo<V>(V::UnpackHi8(block, zero))));
    };
    int j = 0;
    for (; j + 4 * Step <= count; j += 4 * Step, pixels += 16 * Step) {
        typename V::R block[4];
        for (int k = 0; k < 4; ++k) block[k] = V::Load(pixels + 4 * Step * k);
        if (opaque(V::And(V::And(block[0], block[1]), V::And(block[2], block[3])))) continue;
        for (int k = 0; k < 4; ++k) premultiply(pixels + 4 * Step * k, block[k]);
    }
    for (; j + Step <= count; j += Step, pixels += 4 * Step) premultiply(pixels, V::Load(pixels));
    return j;
}

template <class V>
struct Weights {
    typename V::R p1, q1, p0, q0;
};

template <class V, bool FullOpacity>
inline Weights<V> WeightsOf(typename V::R alpha, typename V::R opacity)
{
    const auto c255 = V::Set16(255);
    if constexpr (FullOpacity) {   // P = 255 * alpha: p1 = alpha, p0 = 0
        return {alpha, V::Sub16(c255, alpha), V::Zero(), V::Zero()};
    } else {
        const auto p = V::MulLo16(alpha, opacity);
        const auto p1 = Div255<V>(p);
        const auto p0 = V::Sub16(p, V::MulLo16(p1, c255));
        const auto exact = V::CmpEq16(p0, V::Zero());   // all ones where p0 is 0
        return {p1, V::Sub16(V::Sub16(V::Set16(254), p1), exact), p0,
                V::AndNot(exact, V::Sub16(c255, p0))};
    }
}

// Whole: p0 and q0 are 0, so X / 255 has no fraction to add.
template <class V, bool Whole>
inline typename V::R BlendPlane(typename V::R s, typename V::R d, const Weights<V>& w)
{
    auto x = V::Add16(V::MulLo16(s, w.p1), V::MulLo16(d, w.q1));
    if constexpr (!Whole)
        x = V::Add16(x, Div255<V>(V::Add16(V::MulLo16(s, w.p0), V::MulLo16(d, w.q0))));
    return Div255<V>(x);
}

// Byte planes of eight pixels: B0..7 G0..7 and R0..7 (the source's followed by A0..7).
template <class V>
struct Planes {
    typename V::R bg, r;
};

template <class V, bool Whole>
inline Planes<V> BlendPlanes(const Planes<V>& source, const Planes<V>& target,
                             const Weights<V>& w)
{
    const auto zero = V::Zero();
    auto plane = [&](auto unpack, typename V::R s, typename V::R d) {
        return BlendPlane<V, Whole>(unpack(s, zero), unpack(d, zero), w);
    };
    const auto low = [](typename V::R a, typename V::R b) { return V::UnpackLo8(a, b); };
    const auto high = [](typename V::R a, typename V::R b) { return V::UnpackHi8(a, b); };
    return {V::PackUs16(plane(low, source.bg, target.bg), plane(high, source.bg, target.bg)),
            V::PackUs16(plane(low, source.r, target.r), zero)};
}

// Blends the leading whole steps of a row (32-bit source onto 24-bit target) and returns how many
// pixels were done.
template <class V, bool FullOpacity>
int BlendStraightKernel(const uint8_t* source, uint8_t* target, int count, uint8_t opacity)
{
    constexpr int Step = 8 * V::Lanes;
    // source: per four pixels B0..3 G0..3 R0..3 A0..3
    const auto planar = V::Pattern(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // target byte 3i + c is colour c of pixel i; bytes 16..23 come in a second register
    const auto bgLow = V::Pattern(0, 3, 6, 9, 12, 15, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1);
    const auto bgHigh = V::Pattern(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, 0, 3, 6);
    const auto rLow = V::Pattern(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto rHigh = V::Pattern(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    // and back: planes B0..7 G0..7 and R0..7 to 16 + 8 target bytes
    const auto outLowBG = V::Pattern(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const auto outLowR = V::Pattern(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const auto outHighBG = V::Pattern(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto outHighR = V::Pattern(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto zero = V::Zero();
    const auto opacityLanes = V::Set16(opacity);
    const auto allOpaque = V::Set8(-1);
    // alpha 255: P = 255 * opacity, so p1 = opacity and p0 = 0
    const Weights<V> opaqueWeights{opacityLanes, V::Sub16(V::Set16(255), opacityLanes), zero,
                                   zero};

    int j = 0;
    for (; j + Step <= count; j += Step, source += 4 * Step, target += 3 * Step) {
        const auto s0 = V::Shuffle(V::LoadGroups(source, 32), planar);
        const auto s1 = V::Shuffle(V::LoadGroups(source + 16, 32), planar);
        const Planes<V> from{V::UnpackLo32(s0, s1), V::UnpackHi32(s0, s1)};
        if (V::HighHalvesSet(V::CmpEq8(from.r, zero))) continue;   // alpha 0 keeps the target
        const bool opaque = V::HighHalvesSet(V::CmpEq8(from.r, allOpaque));
        Planes<V> result = from;   // every alpha 255 at full opacity copies the source colours
        if (!FullOpacity || !opaque) {
            const auto low = V::LoadGroups(target, 24);
            const auto high = V::LoadHalfGroups(target + 16, 24);
            const Planes<V> into{V::Or(V::Shuffle(low, bgLow), V::Shuffle(high, bgHigh)),
                                 V::Or(V::Shuffle(low, rLow), V::Shuffle(high, rHigh))};
            if (opaque)
                result = BlendPlanes<V, true>(from, into, opaqueWeights);
            else
                result = BlendPlanes<V, FullOpacity>(
                    from, into,
                    WeightsOf<V, FullOpacity>(V::UnpackHi8(from.r, zero), opacityLanes));
        }
        V::StoreGroups(target, 24,
                       V::Or(V::Shuffle(result.bg, outLowBG), V::Shuffle(result.r, outLowR)));
        V::StoreHalfGroups(target + 16, 24,
                           V::Or(V::Shuffle(result.bg, outHighBG), V::Shuffle(result.r, outHighR)));
    }
    return j;
}

}  // namespace
