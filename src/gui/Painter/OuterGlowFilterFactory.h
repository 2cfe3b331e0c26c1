// The factory of radial glow filters; it keeps the last filter for reuse.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/Painter/Filter.h"

class OuterGlowFilterFactory : public FilterFactory {
public:
    OuterGlowFilterFactory() = default;
    ~OuterGlowFilterFactory() override;
    OuterGlowFilterFactory(const OuterGlowFilterFactory&) = delete;
    OuterGlowFilterFactory& operator=(const OuterGlowFilterFactory&) = delete;

    // The radii must be equal. A radius whose kernel size would overflow, or a negative one,
    // gets no filter (null), which ApplyFilter turns into no glow.
    Filter* CreateFilter(int32_t rowRadius, int32_t columnRadius) override;
    // Deletes any filter but the cached one; null is ignored.
    void ReleaseFilter(Filter* filter) override;

    // Any different value empties the cache, a NaN included.
    void SetSpread(float value);
    void SetOpacity(float value);
    float GetSpread() const { return m_spread; }
    float GetOpacity() const { return m_opacity; }

    bool IsCacheEmpty() const { return !m_cachedFilter; }
    void ClearCache();

    // Null for a radius whose kernel size would overflow.
    NeighborWeightedFilter* BuildFilter(uint32_t radius) const;
    // Fills an n x n kernel, n = 2 * radius + 1, with weights on the given scale.
    void BuildGlowKernel(IntensityPlane kernel, uint32_t size, uint32_t radius,
                         int32_t scale) const;
    static double GlowFalloff(double t, double width);

private:
    float m_spread = 0.0f;    // solid-core fraction of the radius
    float m_opacity = 1.0f;
    std::unique_ptr<Filter> m_cachedFilter;
    int32_t m_cachedRadius = 0;
};
