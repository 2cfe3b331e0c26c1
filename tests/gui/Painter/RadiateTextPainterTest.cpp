/*
 * Checks the radiate painter's glow: FillGlowLayer turns a white-on-black mask into a glow layer
 * of one colour, GlowPlane returns the filtered luminance of a rectangle, and PaintText draws text
 * with that glow. Synthetic masks from LayerFixture set single white cells so each glow weight can
 * be traced. Allocation faults show that a failed kernel build leaks no plane, and a contract
 * check that ends the process runs in a child copy of this test program.
 */
#include "gui/Painter/RadiateTextPainter.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "FailingArrayNew.h"
#include "LayerFixture.h"
#include "PlaneFixture.h"

namespace {

using namespace layers;

TEST(RadiateTextPainterTest, ALoneFullCellGlowsWithTheKernelsWeights)
{
    TRadiateTextPainter painter;
    painter.Radius = 3;
    painter.Spread = 0;
    painter.Opacity = 192;
    auto mask = SyntheticMask(12, 12, {TPoint(5, 5)});
    painter.FillGlowLayer(mask.get(), TRect(0, 0, 12, 12), false, clBlack);

    EXPECT_EQ(PixelAt(mask.get(), 5, 5), (Bgra{0, 0, 0, 191}));   // 255 * 192 / 256
    EXPECT_EQ(PixelAt(mask.get(), 8, 8).a, 19);                    // 255 * 20 / 256
    EXPECT_EQ(PixelAt(mask.get(), 9, 5).a, 0);                     // beyond the radius
    // The glow is symmetric: three cells above and three below the lone cell weigh alike.
    EXPECT_EQ(PixelAt(mask.get(), 5, 2).a, PixelAt(mask.get(), 5, 8).a);
}

TEST(RadiateTextPainterTest, TheGlowLayerIsTheColourStraightOrPremultipliedWithRounding)
{
    TRadiateTextPainter painter;   // radius 0, opacity 255: the glow is the mask itself
    for (bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
        auto mask = SyntheticMask(3, 1, {TPoint(0, 0)});
        SetPixelAt(mask.get(), 1, 0, Bgra{200, 200, 200, 0});   // luminance 200
        painter.FillGlowLayer(mask.get(), TRect(0, 0, 3, 1), premultiplied, RGB(50, 100, 200));
        const Bgra full{200, 100, 50, 255};
        // Colour bytes are blue first, so RGB(50, 100, 200) is 200, 100, 50; premultiplying by
        // alpha 200 rounds to nearest, 200 * 200 / 255 = 156.9 giving 157 and 100 * 200 / 255 =
        // 78.4 giving 78. Straight output keeps the colour even at alpha 0.
        const Bgra partial = premultiplied ? Bgra{157, 78, 39, 200} : Bgra{200, 100, 50, 200};
        const Bgra none = premultiplied ? Bgra{0, 0, 0, 0} : Bgra{200, 100, 50, 0};
        EXPECT_EQ(Pixels(mask.get()), (std::vector<Bgra>{full, partial, none}));
    }
}

TEST(RadiateTextPainterTest, AnotherRadiusAtTheNextDrawingGivesAnotherGlow)
{
    TRadiateTextPainter painter;
    int counts[2] = {};
    const uint32_t radii[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        // The same painter is reused, so the new radius must rebuild the kernel rather than keep
        // radius 1's.
        painter.Radius = radii[i];
        auto mask = SyntheticMask(15, 15, {TPoint(7, 7)});
        painter.FillGlowLayer(mask.get(), TRect(0, 0, 15, 15), false, clWhite);
        counts[i] = CountAlpha(mask.get());
    }
    EXPECT_EQ(counts[0], 9);    // a 3 x 3 square
    EXPECT_EQ(counts[1], 81);   // a 9 x 9 square (the kernel has no zero weights)
}

TEST(RadiateTextPainterTest, GlowPlaneCellsAreTheFilteredLuminanceInsideTheRectangle)
{
    TRadiateTextPainter painter;
    painter.Radius = 2;
    auto mask = SyntheticMask(10, 10, {TPoint(6, 6)});
    // The plane covers only the rectangle, 6 x 6 from 4,4, so mask cell 6,6 appears at 2,2 and
    // plane cell 0,0 lies two cells off on both axes, at the kernel corner.
    IntensityPlane plane = painter.GlowPlane(mask.get(), TRect(4, 4, 10, 10));
    const auto rows = PlaneRows(plane, 6, 6);
    FreePlane(plane, 6);
    EXPECT_EQ(rows[2][2], 255);
    EXPECT_EQ(rows[2][3], 215);   // 255 * 216 / 256
    EXPECT_EQ(rows[2][4], 130);   // 255 * 131 / 256
    EXPECT_EQ(rows[2][5], 0);
    EXPECT_EQ(rows[0][0], 255 * 67 / 256);
}

TEST(RadiateTextPainterTest, AGlowPlaneWhoseFilterCannotBeBuiltLeavesNoPlaneBehind)
{
    TRadiateTextPainter painter;
    painter.Radius = 5;
    auto mask = SyntheticMask(6, 4, {TPoint(2, 2)});
    const TRect rect(0, 0, 6, 4);
    // A first call builds and caches the radius-5 kernel, so the next call allocates only the
    // plane.
    FreePlane(painter.GlowPlane(mask.get(), rect), 4);   // the factory keeps this kernel
    {
        // the plane of a successful call is the caller's: its row pointers and its 4 rows
        faults::ArrayNewFault none(0);
        IntensityPlane plane = painter.GlowPlane(mask.get(), rect);
        // One row-pointer array plus 4 rows, all given back by FreePlane.
        EXPECT_EQ(none.Outstanding(), 1 + 4);
        FreePlane(plane, 4);
        EXPECT_EQ(none.Outstanding(), 0);
    }
    // another radius needs a new 13 x 13 kernel, whose 13 row pointers cannot be had
    painter.Radius = 6;
    faults::ArrayNewFault kernel(13 * sizeof(int32_t*));
    // The refused allocation surfaces as bad_alloc, and nothing stays allocated, plane included.
    EXPECT_THROW(painter.GlowPlane(mask.get(), rect), std::bad_alloc);
    EXPECT_EQ(kernel.Refused(), 1);
    EXPECT_EQ(kernel.Outstanding(), 0);
}

TEST(RadiateTextPainterTest, ARadiateGlowOfRadiusZeroIsTheTextsShapeInTheFontColour)
{
    const TRect rect(0, 0, 60, 22);
    auto text = MakeLayer(60, 22, Bgra{0, 0, 0, 0});
    UseFont(text.get(), RGB(250, 10, 70), fqNonAntialiased);
    TTextPainter::DrawAlphaText(text.get(), L"Shape", rect, LeftTop, true);

    TRadiateTextPainter radiate;
    auto glow = MakeLayer(60, 22, Bgra{0, 0, 0, 0});
    UseFont(glow.get(), RGB(250, 10, 70), fqNonAntialiased);
    radiate.PaintText(glow.get(), L"Shape", rect, LeftTop, 0, true);

    // With radius 0 the glow of a non-antialiased text equals what DrawAlphaText draws, and
    // something must have been drawn.
    EXPECT_EQ(Pixels(glow.get()), Pixels(text.get()));
    EXPECT_GT(CountAlpha(glow.get()), 0);
}

TEST(RadiateTextPainterTest, AStraightBlendedGlowLeavesTheBitmap24Bit)
{
    TRadiateTextPainter radiate;
    radiate.Radius = 2;
    auto bitmap = MakeLayer(50, 24, Pattern);
    UseFont(bitmap.get(), clWhite);
    radiate.PaintText(bitmap.get(), L"Glow", TRect(0, 0, 50, 24), LeftTop, 0, false);
    // Straight, not premultiplied, blending leaves the bitmap 24-bit.
    EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
}

// Disabled so it runs only when the child process selects it: replacing in place into a 24-bit
// bitmap breaks a contract that ends the process.
TEST(RadiateTextPainterContract, DISABLED_InPlaceGlowInto24Bits)
{
    TRadiateTextPainter painter;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(20, 20);
    painter.PaintText(&bitmap, L"x", TRect(0, 0, 20, 20), 0, 1, false);
}

TEST(RadiateTextPainterTest, AnInPlaceGlowIntoA24BitBitmapEndsTheProgram)
{
    const testsupport::ChildResult result =
        RunTestInChild("RadiateTextPainterContract.DISABLED_InPlaceGlowInto24Bits");
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, ContractFailedExitCode);
    // The child must exit with the contract code and log a line holding the failed condition and
    // its source.
    EXPECT_TRUE(SawLineWith(result, {"bitmap->PixelFormat == pf32bit",
                                     "src\\gui\\Painter\\TextPainter", "220"}));
}

}  // namespace
