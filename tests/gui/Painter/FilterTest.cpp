// The weighted-neighbourhood filter and ApplyFilter, in every form this processor runs.
#include "gui/Painter/Filter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "PlaneFixture.h"
#include "gui/Painter/OuterGlowFilterFactory.h"

namespace {

// A filter that owns its kernel: fills a (2r+1) x (2c+1) kernel from a list, row by row.
NeighborWeightedFilter MakeFilter(int32_t rowRadius, int32_t columnRadius,
                                  std::vector<int32_t> weights, int32_t divisor)
{
    IntensityPlane kernel = nullptr;
    const int32_t rows = 2 * rowRadius + 1, columns = 2 * columnRadius + 1;
    AllocPlane(kernel, rows, columns);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) kernel[i][j] = weights[i * columns + j];
    return NeighborWeightedFilter(kernel, rowRadius, columnRadius, divisor);
}

// The cells as the definition gives them: every neighbour inside the area, best from 0.
int32_t ReferenceCell(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin,
                      int32_t rows, int32_t columns, int32_t row, int32_t column,
                      IntensityPlane kernel, int32_t rowRadius, int32_t columnRadius,
                      int32_t divisor)
{
    int32_t best = 0;
    for (int32_t di = -rowRadius; di <= rowRadius; ++di)
        for (int32_t dj = -columnRadius; dj <= columnRadius; ++dj) {
            if (row + di < 0 || column + dj < 0 || row + di >= rows || column + dj >= columns)
                continue;
            // 32-bit products that wrap, as in the definition
            const int32_t product = static_cast<int32_t>(
                static_cast<uint32_t>(source[rowOrigin + row + di][columnOrigin + column + dj]) *
                static_cast<uint32_t>(kernel[di + rowRadius][dj + columnRadius]));
            if (best < product) best = product;
        }
    return best / divisor;
}

// Delegates to a weighted filter cell by cell, so ApplyFilter takes its general path.
class CellByCell : public Filter {
public:
    explicit CellByCell(const Filter& inner) : m_inner(inner) {}
    int32_t Compute(IntensityPlane source, int32_t rowOrigin, int32_t columnOrigin, int32_t rows,
                    int32_t columns, int32_t row, int32_t column) const override
    {
        return m_inner.Compute(source, rowOrigin, columnOrigin, rows, columns, row, column);
    }

private:
    const Filter& m_inner;
};

const glowrows::Form AllForms[] = {glowrows::Form::Sse2, glowrows::Form::Sse41,
                                   glowrows::Form::Avx2};

std::string Name(glowrows::Form form)
{
    return form == glowrows::Form::Sse2 ? "sse2" : form == glowrows::Form::Sse41 ? "sse4.1" : "avx2";
}

// Planes of glow input: luminance with runs of black and white, the same with negative values,
// or all white.
enum class Values { Luminance, WithNegatives, White };

void Fill(OwnedPlane& plane, uint32_t rows, int32_t columns, Values values, std::mt19937& random)
{
    std::uniform_int_distribution<int32_t> level(0, 255), negative(-40, -1), run(1, 12);
    for (uint32_t i = 0; i < rows; ++i) {
        int32_t j = 0;
        while (j < columns) {
            const int32_t kind = level(random) % 4;   // black, white, one grey each, negative
            for (int32_t end = std::min(columns, j + run(random)); j < end; ++j)
                plane[i][j] = values == Values::White ? 255
                              : kind == 0             ? 0
                              : kind == 1             ? 255
                              : kind == 3 && values == Values::WithNegatives ? negative(random)
                                                                             : level(random);
        }
    }
}

// The area (rows x columns) sits at (2, 3) of a plane whose ring holds values far too large to
// fold: no form may read them. Its cells go to (1, 2) of a plane of sentinels: no form may write
// elsewhere. Every form, the general way and ApplyFilter's choice must give the definition's
// cells.
void ExpectDefinitionInEveryForm(const NeighborWeightedFilter& filter, const OwnedPlane& area,
                                 int32_t rows, int32_t columns, bool folds)
{
    OwnedPlane source(rows + 4, columns + 6, 1 << 20);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) source[i + 2][j + 3] = area[i][j];
    const int32_t rowRadius = filter.GetRowRadius(), columnRadius = filter.GetColumnRadius();
    EXPECT_EQ(glowrows::Fold(filter.GetKernel(), rowRadius, columnRadius, filter.GetDivisor(),
                             source.Get(), 2, 3, rows, columns)
                  .has_value(),
              folds);

    OwnedPlane expected(rows + 2, columns + 4, -12345);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            expected[i + 1][j + 2] = ReferenceCell(source.Get(), 2, 3, rows, columns, i, j,
                                                   filter.GetKernel(), rowRadius, columnRadius,
                                                   filter.GetDivisor());
    for (glowrows::Form form : AllForms) {
        if (!glowrows::Runs(form)) continue;
        SCOPED_TRACE(Name(form));
        OwnedPlane out(rows + 2, columns + 4, -12345);
        filter.ComputeArea(form, source.Get(), 2, 3, rows, columns, out.Get(), 1, 2);
        EXPECT_EQ(out.Rows(), expected.Rows());
    }
    OwnedPlane applied(rows + 2, columns + 4, -12345);
    ApplyFilter(&filter, source.Get(), 2, 3, rows, columns, applied.Get(), 1, 2);
    EXPECT_EQ(applied.Rows(), expected.Rows()) << "ApplyFilter";
}

std::string Shape(int32_t rows, int32_t columns)
{
    return std::to_string(rows) + " x " + std::to_string(columns);
}

}  // namespace

TEST(FilterTest, GlowKernelsGiveTheDefinitionsCellsInEveryForm)
{
    // Column counts around the registers' 8 and 16 cells; areas smaller than the kernel.
    const std::pair<int32_t, int32_t> shapes[] = {{1, 1}, {1, 40}, {40, 1}, {3, 5},  {9, 23},
                                                  {13, 16}, {8, 8}, {17, 33}, {30, 71}};
    struct Setting { float spread, opacity; };
    const Setting settings[] = {{0.0f, 1.0f}, {0.0f, 192 / 255.0f}, {1.0f, 1.0f}, {0.5f, 0.0f}};
    std::mt19937 random(3);
    for (int32_t radius = 0; radius <= 6; ++radius) {
        for (const Setting& setting : settings) {
            OuterGlowFilterFactory factory;
            factory.SetSpread(setting.spread);
            factory.SetOpacity(setting.opacity);
            std::unique_ptr<NeighborWeightedFilter> filter(factory.BuildFilter(radius));
            for (auto [rows, columns] : shapes) {
                for (Values values : {Values::Luminance, Values::WithNegatives, Values::White}) {
                    SCOPED_TRACE("radius " + std::to_string(radius) + ", spread " +
                                 std::to_string(setting.spread) + ", opacity " +
                                 std::to_string(setting.opacity) + ", " + Shape(rows, columns) +
                                 ", values " + std::to_string(int(values)));
                    OwnedPlane area(rows, columns);
                    Fill(area, rows, columns, values, random);
                    ExpectDefinitionInEveryForm(*filter, area, rows, columns, true);
                }
            }
        }
    }
}

TEST(FilterTest, KernelsAndAreasThatDoNotFoldTakeTheGeneralWayAndMatch)
{
    // A symmetric 5 x 3 kernel, then one change each that rules the folded way out; last the
    // lowest values whose products fit in 32 bits, which fold, and those just below, which wrap.
    const std::vector<int32_t> symmetric = {10, 40, 10, 60, 200, 60, 90, 256, 90,
                                            60, 200, 60, 10, 40, 10};
    const auto changed = [&](std::vector<std::pair<int, int32_t>> changes) {
        std::vector<int32_t> weights = symmetric;
        for (auto [at, weight] : changes) weights[at] = weight;
        return weights;
    };
    const std::vector<int32_t> ones(symmetric.size(), 1);
    const std::vector<int32_t> heavyCentre = changed({{7, 65535}});
    struct Case {
        const char* name;
        std::vector<int32_t> weights;
        int32_t divisor;
        float scale;                   // of the plane's values
        std::optional<int32_t> spike;  // the value of the area's middle cell
        bool folds;
    };
    const Case cases[] = {
        {"symmetric, divisor 256", symmetric, 256, 1.0f, {}, true},
        {"symmetric, divisor 1", symmetric, 1, 1.0f, {}, true},
        {"symmetric, divisor 65536", symmetric, 65536, 1.0f, {}, true},
        {"the rows are not mirrored", changed({{1, 41}}), 256, 1.0f, {}, false},
        {"the columns are not mirrored", changed({{3, 61}, {9, 61}}), 256, 1.0f, {}, false},
        {"negative weights", changed({{7, -256}}), 256, 1.0f, {}, false},
        {"divisor 255", symmetric, 255, 1.0f, {}, false},
        {"divisor -256", symmetric, -256, 1.0f, {}, false},
        {"products beyond 16 bits", symmetric, 256, 1000.0f, {}, false},
        {"-65536 at weight 65535: the product wraps to 65536", heavyCentre, 1, 0.0f, -65536,
         false},
        {"-32768 at weight 65535: the lowest that fits", heavyCentre, 1, 0.0f, -32768, true},
        {"-32769 at weight 65535: the product wraps", heavyCentre, 1, 0.0f, -32769, false},
        {"-8388608 at weight 256: a product of -2^31", symmetric, 256, 1.0f, -8388608, true},
        {"-8388609 at weight 256: the product wraps", symmetric, 256, 1.0f, -8388609, false},
        {"-2^31 at weights of 1", ones, 1, 1.0f, INT32_MIN, true},
    };
    std::mt19937 random(9);
    for (const Case& c : cases) {
        for (auto [rows, columns] : {std::pair<int32_t, int32_t>{9, 23}, {2, 3}, {20, 40}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Shape(rows, columns));
            NeighborWeightedFilter filter = MakeFilter(2, 1, c.weights, c.divisor);
            OwnedPlane values(rows, columns);
            Fill(values, rows, columns, Values::WithNegatives, random);
            // scaled planes use the general way; the definition's products stay in 32 bits
            OwnedPlane scaled(rows, columns);
            for (int32_t i = 0; i < rows; ++i)
                for (int32_t j = 0; j < columns; ++j)
                    scaled[i][j] = static_cast<int32_t>(values[i][j] * c.scale);
            if (c.spike) scaled[rows / 2][columns / 2] = *c.spike;
            ExpectDefinitionInEveryForm(filter, scaled, rows, columns, c.folds);
        }
    }
}

TEST(FilterTest, WindowIsClippedToTheAreaNotToThePlane)
{
    // 3x3 area at (1,1) of a 5x5 plane; the ring around it holds large values that no cell
    // of the area may see.
    OwnedPlane source(5, 5, 1000);
    const int32_t area[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) source[i + 1][j + 1] = area[i][j];
    // weight 2 everywhere but the centre (1): best of the neighbours' doubles, halved
    NeighborWeightedFilter filter = MakeFilter(1, 1, {2, 2, 2, 2, 1, 2, 2, 2, 2}, 2);
    OwnedPlane out(3, 3, -1);
    ApplyFilter(&filter, source.Get(), 1, 1, 3, 3, out.Get(), 0, 0);
    EXPECT_EQ(out.Rows(), (std::vector<std::vector<int32_t>>{{5, 6, 6}, {8, 9, 9}, {8, 9, 8}}));
    EXPECT_EQ(filter.Compute(source.Get(), 1, 1, 3, 3, 0, 0), 5);
}

TEST(FilterTest, NegativeProductsNeverBeatTheStartingZero)
{
    OwnedPlane source(2, 2, -7);
    NeighborWeightedFilter filter = MakeFilter(1, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1);
    OwnedPlane out(2, 2, 99);
    ApplyFilter(&filter, source.Get(), 0, 0, 2, 2, out.Get(), 0, 0);
    EXPECT_EQ(out.Rows(), (std::vector<std::vector<int32_t>>{{0, 0}, {0, 0}}));
}

TEST(FilterTest, DivisionTruncatesTowardZero)
{
    OwnedPlane source(1, 1, 255);
    NeighborWeightedFilter filter = MakeFilter(0, 0, {131}, 256);   // 33405 / 256 = 130.49
    EXPECT_EQ(filter.Compute(source.Get(), 0, 0, 1, 1, 0, 0), 130);
}

TEST(FilterTest, ApplyFilterMatchesTheDefinitionOnRandomPlanes)
{
    struct Case { const char* name; int32_t rowRadius, columnRadius, rows, columns; };
    const Case cases[] = {
        {"square kernel, wide area", 2, 2, 9, 23},
        {"kernel larger than the area", 3, 3, 2, 4},
        {"flat kernel", 0, 3, 6, 6},
        {"tall kernel", 2, 0, 7, 5},
        {"one cell", 1, 1, 1, 1},
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> value(-40, 300), weight(-30, 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t kernelCells = (2 * c.rowRadius + 1) * (2 * c.columnRadius + 1);
        std::vector<int32_t> weights(kernelCells);
        for (int32_t& w : weights) {
            const int32_t drawn = weight(random);
            w = drawn < 0 ? 0 : drawn;   // about one weight in ten is 0
        }
        weights[kernelCells / 3] = -25;   // negative weights meet negative values too
        NeighborWeightedFilter filter = MakeFilter(c.rowRadius, c.columnRadius, weights, 256);

        // the area sits at (2,3) of a larger plane, written at (1,2) of the output
        OwnedPlane source(c.rows + 4, c.columns + 6);
        for (int32_t i = 0; i < c.rows + 4; ++i)
            for (int32_t j = 0; j < c.columns + 6; ++j) source[i][j] = value(random);
        OwnedPlane fast(c.rows + 2, c.columns + 4, -12345);
        OwnedPlane general(c.rows + 2, c.columns + 4, -12345);
        ApplyFilter(&filter, source.Get(), 2, 3, c.rows, c.columns, fast.Get(), 1, 2);
        CellByCell cellByCell(filter);
        ApplyFilter(&cellByCell, source.Get(), 2, 3, c.rows, c.columns, general.Get(), 1, 2);

        OwnedPlane expected(c.rows + 2, c.columns + 4, -12345);
        for (int32_t i = 0; i < c.rows; ++i)
            for (int32_t j = 0; j < c.columns; ++j)
                expected[i + 1][j + 2] =
                    ReferenceCell(source.Get(), 2, 3, c.rows, c.columns, i, j, filter.GetKernel(),
                                  c.rowRadius, c.columnRadius, 256);
        EXPECT_EQ(fast.Rows(), expected.Rows());
        EXPECT_EQ(general.Rows(), expected.Rows());
    }
}

TEST(FilterTest, NullFilterGivesZeroOverTheAreaOnly)
{
    OwnedPlane source(3, 3, 200);
    OwnedPlane out(4, 4, 7);
    ApplyFilter(nullptr, source.Get(), 0, 0, 2, 3, out.Get(), 1, 1);
    EXPECT_EQ(out.Rows(), (std::vector<std::vector<int32_t>>{
                              {7, 7, 7, 7}, {7, 0, 0, 0}, {7, 0, 0, 0}, {7, 7, 7, 7}}));
}
