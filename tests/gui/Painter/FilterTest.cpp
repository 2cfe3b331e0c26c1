// The weighted-neighbourhood filter and ApplyFilter.
#include "gui/Painter/Filter.h"

#include <gtest/gtest.h>

#include <random>

#include "PlaneFixture.h"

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
            const int32_t product = source[rowOrigin + row + di][columnOrigin + column + dj] *
                                    kernel[di + rowRadius][dj + columnRadius];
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

}  // namespace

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
