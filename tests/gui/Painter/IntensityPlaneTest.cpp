// Plane allocation and the luminance of bitmap rectangles.
#include "gui/Painter/IntensityPlane.h"

#include <gtest/gtest.h>

#include "../graphics/BitmapFixture.h"
#include "FailingArrayNew.h"
#include "PlaneFixture.h"
#include "vcl/Exception.h"
#include "vcl/Types.h"

namespace {

using Grid = std::vector<std::vector<int32_t>>;

// The plane of a rectangle, freed before the check.
Grid Luminance(TBitmap* bitmap, const TRect& rect)
{
    // Starts null so the plane LuminancePlane fills in is the only one; its rows are copied into a
    // Grid before FreePlane, so the result outlives the plane and each check compares plain
    // vectors.
    IntensityPlane plane = nullptr;
    LuminancePlane(bitmap, rect, plane);
    Grid rows = PlaneRows(plane, rect.Height(), rect.Width());
    FreePlane(plane, rect.Height());
    return rows;
}

}  // namespace

// Each cell gets 10 * row + column, so a value seen twice, or in the wrong row, would show rows
// sharing storage or holding other than 4 columns.
TEST(IntensityPlaneTest, AllocPlaneGivesIndependentRowsOfTheColumnCount)
{
    OwnedPlane plane(3, 4);
    for (uint32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 4; ++j) plane[i][j] = static_cast<int32_t>(10 * i + j);
    EXPECT_EQ(plane.Rows(), (std::vector<std::vector<int32_t>>{
                                {0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}}));
}

TEST(IntensityPlaneTest, NegativeColumnCountGivesEmptyRowsAndNullIsFreed)
{
    IntensityPlane plane = nullptr;
    // A negative column count still yields a row-pointer array and non-null rows, which FreePlane
    // takes back with the same row count of 2.
    AllocPlane(plane, 2, -5);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(plane[0], nullptr);
    FreePlane(plane, 2);
    FreePlane(nullptr, 7);   // ignored
}

TEST(IntensityPlaneTest, LuminanceOfPrimaryColoursInBothDepths)
{
    // white, red, green, blue, grey 128
    const Bgra colours[] = {{255, 255, 255, 9}, {0, 0, 255, 9}, {0, 255, 0, 9}, {255, 0, 0, 9},
                            {128, 128, 128, 9}};
    // Both depths must give the same values: white's 255 equals 76 + 150 + 29, the values red,
    // green and blue give alone, and grey 128 stays 128. The alpha byte of 9 plays no part.
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(format == pf24bit ? "24-bit" : "32-bit");
        auto bitmap = MakeBitmap(format, 5, 1);
        for (int x = 0; x < 5; ++x) SetPixelAt(bitmap.get(), x, 0, colours[x]);
        EXPECT_EQ(Luminance(bitmap.get(), TRect(0, 0, 5, 1)), (Grid{{255, 76, 150, 29, 128}}));
        // A bitmap already 24- or 32-bit keeps its format.
        EXPECT_EQ(bitmap->GetPixelFormat(), format);
    }
}

TEST(IntensityPlaneTest, LuminanceReadsTheRectanglesOwnRowsAndColumns)
{
    auto bitmap = MakeBitmap(pf32bit, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each pixel's grey is 10 times its index, so TRect(1, 2, 3, 4), columns 1 and 2 of
            // rows 2 and 3, reads 10 * 9 = 90 at its top left and 140 at its bottom right.
            const uint8_t v = uint8_t(10 * (4 * y + x));
            SetPixelAt(bitmap.get(), x, y, {v, v, v, 0});
        }
    EXPECT_EQ(Luminance(bitmap.get(), TRect(1, 2, 3, 4)), (Grid{{90, 100}, {130, 140}}));
}

TEST(IntensityPlaneTest, LuminanceCellsOutsideTheBitmapAreBlack)
{
    auto bitmap = MakeBitmap(pf24bit, 2, 2, {255, 255, 255, 0});
    // The rectangle from -1,-1 to 3,2 is 4 wide and 3 high; only its cells over pixels 0 and 1
    // read 255, and a rectangle lying wholly right of the bitmap reads all 0.
    EXPECT_EQ(Luminance(bitmap.get(), TRect(-1, -1, 3, 2)),
              (Grid{{0, 0, 0, 0}, {0, 255, 255, 0}, {0, 255, 255, 0}}));
    EXPECT_EQ(Luminance(bitmap.get(), TRect(5, 0, 7, 1)), (Grid{{0, 0}}));
}

TEST(IntensityPlaneTest, LuminanceConvertsOtherFormatsTo24Bit)
{
    auto bitmap = MakeBitmap(pf32bit, 2, 1);
    SetPixelAt(bitmap.get(), 0, 0, {255, 255, 255, 0});
    SetPixelAt(bitmap.get(), 1, 0, {0, 0, 255, 0});
    bitmap->SetPixelFormat(pf8bit);
    EXPECT_EQ(Luminance(bitmap.get(), TRect(0, 0, 2, 1)), (Grid{{255, 76}}));
    // An 8-bit bitmap is converted in place and is left 24-bit afterwards.
    EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
}

TEST(IntensityPlaneTest, LuminanceFreesItsPlaneWhenTheConversionThrows)
{
    auto bitmap = MakeBitmap(pf8bit, 4, 3);
    struct Refuser {
        void Changed(TObject*) { throw Exception(L"refused"); }
    } refuser;
    // The change event that the format conversion raises throws, so whatever LuminancePlane had
    // allocated must be given back and plane left null.
    bitmap->OnChange = TNotifyEvent(&refuser, &Refuser::Changed);   // the conversion's report
    faults::ArrayNewFault tracked(0);
    IntensityPlane plane = nullptr;
    EXPECT_THROW(LuminancePlane(bitmap.get(), TRect(0, 0, 4, 3), plane), Exception);
    EXPECT_EQ(tracked.Outstanding(), 0);   // neither the row pointers nor the rows are left
    EXPECT_EQ(plane, nullptr);
}
