// Radial glow kernels on the scale 256, built once per radius, spread and opacity.
#include "gui/Painter/OuterGlowFilterFactory.h"

#include <cmath>
#include <cstddef>

#include "vcl/ContractAssert.h"

namespace {

// The weight of a fully solid cell at opacity 1; it is also handed to the filter along with the
// kernel.
constexpr int32_t GlowScale = 256;

// A kernel has (2R + 1)^2 cells; refuse radii whose row count or byte size would overflow.
bool KernelFits(int64_t radius)
{
    if (radius < 0) return false;
    // 2R + 1 must fit the int32 column count given to AllocPlane, and the cell count times four
    // bytes must fit ptrdiff_t; R = 0 gives a 1 x 1 kernel.
    const uint64_t size = 2 * static_cast<uint64_t>(radius) + 1;
    return size <= INT32_MAX && size * size <= PTRDIFF_MAX / sizeof(int32_t);
}

}  // namespace

OuterGlowFilterFactory::~OuterGlowFilterFactory()
{
    ClearCache();
}

Filter* OuterGlowFilterFactory::CreateFilter(int32_t rowRadius, int32_t columnRadius)
{
    const int32_t r = rowRadius, c = columnRadius;
    ContractAssert(r == c, "r == c", "src\\gui\\Painter\\TextPainter", 593);   // square kernels only
    if (!KernelFits(r)) return nullptr;
    // Spread and opacity changes clear the cache through their setters, so a matching radius is
    // enough to reuse the cached filter.
    if (m_cachedFilter && m_cachedRadius == r) return m_cachedFilter.get();
    ClearCache();
    m_cachedFilter.reset(BuildFilter(static_cast<uint32_t>(r)));
    m_cachedRadius = r;
    return m_cachedFilter.get();
}

void OuterGlowFilterFactory::ReleaseFilter(Filter* filter)
{
    // The cached filter stays owned by m_cachedFilter for the next CreateFilter; deleting it here
    // would leave the cache pointing at freed memory.
    if (filter != m_cachedFilter.get()) delete filter;
}

void OuterGlowFilterFactory::SetSpread(float value)
{
    if (value == m_spread) return;
    m_spread = value;
    ClearCache();
}

void OuterGlowFilterFactory::SetOpacity(float value)
{
    if (value == m_opacity) return;
    m_opacity = value;
    ClearCache();
}

void OuterGlowFilterFactory::ClearCache()
{
    m_cachedFilter.reset();
}

NeighborWeightedFilter* OuterGlowFilterFactory::BuildFilter(uint32_t radius) const
{
    if (!KernelFits(radius)) return nullptr;
    const uint32_t size = 2 * radius + 1;
    IntensityPlane kernel = nullptr;
    AllocPlane(kernel, size, static_cast<int32_t>(size));
    // A radius of 0 has no falloff: the single cell holds the opacity weight, 256 at opacity 1.
    if (radius == 0)
        kernel[0][0] = static_cast<int32_t>(GlowScale * static_cast<double>(m_opacity));
    else
        BuildGlowKernel(kernel, size, radius, GlowScale);
    const auto r = static_cast<int32_t>(radius);
    return new NeighborWeightedFilter(kernel, r, r, GlowScale);
}

void OuterGlowFilterFactory::BuildGlowKernel(IntensityPlane kernel, uint32_t size,
                                             uint32_t radius, int32_t scale) const
{
    // Example: radius 4 and spread 0.5 give core 2 and width 3; a cell at distance 3 gets
    // exp(-1/6) ≈ 0.846, stored as 216, while cells within distance 2 get 256.
    const double core = static_cast<double>(radius) * m_spread;
    const double width = static_cast<double>(radius) - core + 1.0;
    const double opacity = m_opacity;
    for (uint32_t i = 0; i < size; ++i) {
        for (uint32_t j = 0; j < size; ++j) {
            // 64-bit: the squared distance of a large radius does not fit in 32 bits
            const int64_t di = static_cast<int64_t>(i) - radius;
            const int64_t dj = static_cast<int64_t>(j) - radius;
            const double d = std::sqrt(static_cast<double>(di * di + dj * dj));
            // Negated so that a NaN core also lands here, making every cell solid.
            if (!(d > core)) {
                kernel[i][j] = static_cast<int32_t>(scale * opacity);
                continue;
            }
            double f = GlowFalloff(d - core, width);
            // A core past radius + 1 makes width negative and the exponent positive; the cap holds
            // those weights at the solid value.
            if (f > 1.0) f = 1.0;
            kernel[i][j] = static_cast<int32_t>(scale * f * opacity);
        }
    }
}

double OuterGlowFilterFactory::GlowFalloff(double t, double width)
{
    const double exponent = -(t * t) / (2 * width);   // twice the width, not its square
    return std::exp(exponent);
}
