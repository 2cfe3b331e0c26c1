// Glow kernels, the filter cache and refused radii.
#include "gui/Painter/OuterGlowFilterFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ChildProcess.h"
#include "PlaneFixture.h"

namespace {

using Grid = std::vector<std::vector<int32_t>>;

// Records a failure when the factory's filter is not a NeighborWeightedFilter; every kernel check
// below relies on that type.
const NeighborWeightedFilter& AsWeighted(Filter* filter)
{
    auto* weighted = dynamic_cast<NeighborWeightedFilter*>(filter);
    EXPECT_NE(weighted, nullptr);
    return *weighted;
}

Grid KernelOf(Filter* filter)
{
    const NeighborWeightedFilter& weighted = AsWeighted(filter);
    // The kernel is square, 2r + 1 cells a side, taken from the row radius alone: radius 2 gives 5
    // x 5.
    const int32_t size = 2 * weighted.GetRowRadius() + 1;
    return PlaneRows(weighted.GetKernel(), size, size);
}

Grid KernelFor(int32_t radius, float spread, float opacity)
{
    // A fresh factory per call, so no kernel cached under another setting is reused.
    OuterGlowFilterFactory factory;
    factory.SetSpread(spread);
    factory.SetOpacity(opacity);
    return KernelOf(factory.CreateFilter(radius, radius));
}

// Marks the cached kernel, so a later request shows whether it was rebuilt.
void Mark(Filter* filter) { AsWeighted(filter).GetKernel()[0][0] = -1; }
// Pairs with Mark: -1 at cell 0,0 survives only if the same kernel storage is handed back instead
// of rebuilt.
bool IsMarked(Filter* filter) { return AsWeighted(filter).GetKernel()[0][0] == -1; }

// A filter the factory did not build; its destructor bumps the caller's counter, so a test can see
// whether ReleaseFilter deleted it.
class Counted : public Filter {
public:
    explicit Counted(int& deleted) : m_deleted(deleted) {}
    ~Counted() override { ++m_deleted; }
    int32_t Compute(IntensityPlane, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t) const override { return 0; }

private:
    int& m_deleted;
};

}  // namespace

TEST(OuterGlowFilterFactoryTest, StartsWithNoSpreadFullOpacityAndAnEmptyCache)
{
    OuterGlowFilterFactory factory;
    EXPECT_EQ(factory.GetSpread(), 0.0f);
    EXPECT_EQ(factory.GetOpacity(), 1.0f);
    EXPECT_TRUE(factory.IsCacheEmpty());
}

TEST(OuterGlowFilterFactoryTest, BuildsTheExactGlowKernels)
{
    // Radius 2, no spread, full opacity: the centre holds the full weight 256 and the values fall
    // off symmetrically along both axes and diagonals.
    EXPECT_EQ(KernelFor(2, 0.0f, 1.0f), (Grid{{67, 111, 131, 111, 67},
                                              {111, 183, 216, 183, 111},
                                              {131, 216, 256, 216, 131},
                                              {111, 183, 216, 183, 111},
                                              {67, 111, 131, 111, 67}}));
    // Full spread lifts most cells to 256 and none above it; only the corners and the edge cells
    // next to them stay lower.
    EXPECT_EQ(KernelFor(2, 1.0f, 1.0f), (Grid{{181, 248, 256, 248, 181},
                                              {248, 256, 256, 256, 248},
                                              {256, 256, 256, 256, 256},
                                              {248, 256, 256, 256, 248},
                                              {181, 248, 256, 248, 181}}));
    // Opacity scales the whole kernel: 256 * 192 / 255 is about 192.75, and the centre holds 192;
    // the last row mirrors the first.
    const Grid faint = KernelFor(3, 0.0f, 192 / 255.0f);
    ASSERT_EQ(faint.size(), 7u);
    EXPECT_EQ(faint[0], (std::vector<int32_t>{20, 37, 55, 62, 55, 37, 20}));
    EXPECT_EQ(faint[3][3], 192);
    EXPECT_EQ(faint[6], faint[0]);
}

TEST(OuterGlowFilterFactoryTest, KernelEdgeCases)
{
    struct Case { const char* name; int32_t radius; float spread, opacity; Grid expected; };
    const Case cases[] = {
        {"radius 0 is one full weight", 0, 0.0f, 1.0f, {{256}}},
        {"radius 0 follows the opacity", 0, 0.0f, 0.5f, {{128}}},
        {"opacity 0 weighs nothing", 1, 0.5f, 0.0f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Radius 0 is a single cell equal to 256 times the opacity; zero opacity zeroes every
        // weight whatever the spread.
        EXPECT_EQ(KernelFor(c.radius, c.spread, c.opacity), c.expected);
    }
}

TEST(OuterGlowFilterFactoryTest, FalloffDividesByTwiceTheWidth)
{
    EXPECT_DOUBLE_EQ(OuterGlowFilterFactory::GlowFalloff(2.0, 3.0), std::exp(-4.0 / 6.0));
    // At distance 0 the falloff is exactly 1 whatever the width.
    EXPECT_EQ(OuterGlowFilterFactory::GlowFalloff(0.0, 1.0), 1.0);
}

TEST(OuterGlowFilterFactoryTest, LoneFullCellSpreadsByTheKernel)
{
    OuterGlowFilterFactory factory;
    Filter* filter = factory.CreateFilter(2, 2);
    OwnedPlane source(11, 11, 0);
    source[5][5] = 255;
    // Preset to -1 so any cell the filter leaves unwritten fails its check.
    OwnedPlane out(11, 11, -1);
    ApplyFilter(filter, source.Get(), 0, 0, 11, 11, out.Get(), 0, 0);
    EXPECT_EQ(out[5][5], 255);
    // 255 * 216 / 256 = 215.2 and 255 * 131 / 256 = 130.5, truncated to 215 and 130; three cells
    // out lies past radius 2 and gets 0.
    EXPECT_EQ(out[5][6], 215);
    EXPECT_EQ(out[5][7], 130);
    EXPECT_EQ(out[5][8], 0);
    // every other cell: 255 * its weight as seen from the lone cell, or 0 beyond the window
    const Grid kernel = KernelOf(filter);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            const bool inWindow = std::abs(i - 5) <= 2 && std::abs(j - 5) <= 2;
            // Cell i,j sees the lone cell at offset 5 - i, 5 - j, shifted by the radius 2 into
            // kernel indices 0 to 4.
            EXPECT_EQ(out[i][j], inWindow ? 255 * kernel[5 - i + 2][5 - j + 2] / 256 : 0)
                << "cell " << i << "," << j;
        }
    factory.ReleaseFilter(filter);
}

TEST(OuterGlowFilterFactoryTest, CacheKeepsTheFilterUntilSomethingDiffers)
{
    struct Case { const char* name; void (*change)(OuterGlowFilterFactory&); bool kept; };
    const Case cases[] = {
        {"same spread", [](OuterGlowFilterFactory& f) { f.SetSpread(0.25f); }, true},
        {"same opacity", [](OuterGlowFilterFactory& f) { f.SetOpacity(0.5f); }, true},
        {"other spread", [](OuterGlowFilterFactory& f) { f.SetSpread(0.3f); }, false},
        {"other opacity", [](OuterGlowFilterFactory& f) { f.SetOpacity(0.75f); }, false},
        {"NaN spread",
         [](OuterGlowFilterFactory& f) { f.SetSpread(std::numeric_limits<float>::quiet_NaN()); },
         false},
        {"cleared", [](OuterGlowFilterFactory& f) { f.ClearCache(); }, false},
    };
    // Each case starts from spread 0.25 and opacity 0.5 and marks the cached kernel before its
    // change: setting an equal value keeps the cache and the mark, while a different value, NaN or
    // ClearCache empties it and the next filter is rebuilt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OuterGlowFilterFactory factory;
        factory.SetSpread(0.25f);
        factory.SetOpacity(0.5f);
        Filter* first = factory.CreateFilter(2, 2);
        Mark(first);
        c.change(factory);
        EXPECT_EQ(factory.IsCacheEmpty(), !c.kept);
        Filter* second = factory.CreateFilter(2, 2);
        EXPECT_EQ(IsMarked(second), c.kept);
        factory.ReleaseFilter(second);
    }
}

TEST(OuterGlowFilterFactoryTest, NaNAlwaysClearsEvenWhenAlreadyNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OuterGlowFilterFactory factory;
    factory.SetOpacity(nan);
    factory.CreateFilter(1, 1);
    ASSERT_FALSE(factory.IsCacheEmpty());
    // NaN never compares equal, even to NaN, so setting it again counts as a change and empties
    // the cache.
    factory.SetOpacity(nan);
    EXPECT_TRUE(factory.IsCacheEmpty());
}

TEST(OuterGlowFilterFactoryTest, AnotherRadiusRebuildsTheKernel)
{
    OuterGlowFilterFactory factory;
    Filter* two = factory.CreateFilter(2, 2);
    Mark(two);
    Filter* three = factory.CreateFilter(3, 3);
    EXPECT_EQ(AsWeighted(three).GetRowRadius(), 3);
    // The divisor stays 256 for the new radius, and the kernel matches one built by a fresh
    // factory.
    EXPECT_EQ(AsWeighted(three).GetDivisor(), 256);
    EXPECT_EQ(KernelOf(three), KernelFor(3, 0.0f, 1.0f));
    EXPECT_EQ(KernelOf(three).size(), 7u);
    // Only one kernel is cached: building radius 3 replaced radius 2, so asking for 2 again
    // rebuilds it without the mark.
    EXPECT_FALSE(IsMarked(factory.CreateFilter(2, 2)));
}

TEST(OuterGlowFilterFactoryTest, ReleaseDeletesAnyFilterButTheCachedOne)
{
    OuterGlowFilterFactory factory;
    Filter* cached = factory.CreateFilter(1, 1);
    Mark(cached);
    // Releasing the cached filter keeps it: the cache stays full and the next request returns the
    // marked kernel.
    factory.ReleaseFilter(cached);
    EXPECT_FALSE(factory.IsCacheEmpty());
    EXPECT_TRUE(IsMarked(factory.CreateFilter(1, 1)));

    int deleted = 0;
    // Any other filter is deleted, and a null release leaves the cache as it was.
    factory.ReleaseFilter(new Counted(deleted));
    EXPECT_EQ(deleted, 1);
    factory.ReleaseFilter(nullptr);
    EXPECT_FALSE(factory.IsCacheEmpty());
}

TEST(OuterGlowFilterFactoryTest, RefusesRadiiWhoseKernelWouldOverflow)
{
    struct Case { const char* name; int32_t radius; };
    const Case cases[] = {
        {"negative", -1},
        {"row count past 32 bits", std::numeric_limits<int32_t>::max()},
        {"kernel bytes past the address space", 800000000},
    };
    // Each refused radius yields null from both entry points, and the marked radius-1 kernel is
    // still served afterwards; BuildFilter takes an unsigned radius, so -1 reaches it as
    // 4294967295, and for the largest int32 the row count 2r + 1 passes 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OuterGlowFilterFactory factory;
        Filter* kept = factory.CreateFilter(1, 1);
        Mark(kept);
        EXPECT_EQ(factory.CreateFilter(c.radius, c.radius), nullptr);
        EXPECT_EQ(factory.BuildFilter(static_cast<uint32_t>(c.radius)), nullptr);
        EXPECT_TRUE(IsMarked(factory.CreateFilter(1, 1)));   // the cache is left alone
    }
}

TEST(OuterGlowFilterFactoryTest, FarCornerOfALargeRadiusWeighsNothing)
{
    // The corner cell of a radius-40000 kernel lies 56,569 cells out: its squared distance
    // does not fit in 32 bits, and must not wrap into a full weight.
    OuterGlowFilterFactory factory;
    // A one-cell plane preset to -1, so a written 0 is told apart from an untouched cell; twice
    // 40000 squared is 3,200,000,000, above the int32 maximum of 2,147,483,647.
    OwnedPlane corner(1, 1, -1);
    factory.BuildGlowKernel(corner.Get(), 1, 40000, 256);
    EXPECT_EQ(corner[0][0], 0);
}

TEST(OuterGlowFilterFactoryTest, UnequalRadiiEndTheProcessNamingTheContract)
{
    // The unequal-radii call is made in a separate program because the failing contract ends its
    // process; the exit code and the single debugger line naming the condition r == c must match
    // exactly.
    const testsupport::ChildResult result = testsupport::RunChild(
        L"\"" + testsupport::BesideTestProgram(L"imaging_contract_child.exe") + L"\" glow");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(result.debugLines, std::vector<std::string>{
                                     "Assertion failed: r == c, file src\\gui\\Painter\\TextPainter, "
                                     "line 593"});
}
