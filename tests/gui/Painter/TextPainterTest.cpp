/*
 * Checks the text painter by drawing into 32-bit layers that start as a known pattern and
 * comparing each pixel with a coverage mask of the same text drawn plain. The replace path
 * (replace argument 1) must write the premultiplied text layer over exactly the clipped rectangle.
 * The blend path (replace 0, premultiplied on) must match a layer built by DrawAlphaText, and the
 * plain path must put the font colour straight onto the target. Further tests cover measuring, the
 * shared painter's lifetime, CreateLayer, the alpha-plane writers, and the 24-bit contract stops,
 * which run in a child process.
 */
#include "gui/Painter/TextPainter.h"

#include <gtest/gtest.h>

#include <vector>

#include "LayerFixture.h"
#include "PlaneFixture.h"

namespace {

using namespace layers;

// The coverage the layer must take: the same text drawn plain, white on black.
std::unique_ptr<TBitmap> Coverage(int width, int height, const wchar_t* text, const TRect& rect)
{
    // White text on transparent black makes the blue channel read as coverage: 0 where the glyphs
    // leave a pixel alone, up to 255 where they fill it.
    auto mask = MakeLayer(width, height, Bgra{0, 0, 0, 0});
    UseFont(mask.get(), clWhite);
    // Uses the same rectangle and format as the painter under test, so the glyphs line up pixel
    // for pixel with the layer being checked.
    TTextPainter::DrawPlainText(mask->GetCanvas(), text, rect, LeftTop);
    return mask;
}

// Every pixel inside rect is the colour times its alpha over 255 (so never above it), with
// the alpha of the coverage; every pixel outside keeps the pattern.
void ExpectTextLayer(TBitmap* bitmap, const TRect& rect, COLORREF color, TBitmap* coverage)
{
    // Set once any covered pixel is seen, because a layer with no text at all would pass every
    // per-pixel check; the final expectation demands that some text was drawn.
    bool covered = false;
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        for (int x = 0; x < bitmap->GetWidth(); ++x) {
            const Bgra pixel = PixelAt(bitmap, x, y);
            if (!rect.Contains(TPoint(x, y))) {
                ASSERT_EQ(pixel, Pattern) << x << "," << y;
                continue;
            }
            const int a = pixel.a;
            // Alpha must equal the coverage, which is read from the mask's blue channel.
            ASSERT_EQ(a, PixelAt(coverage, x, y).b) << x << "," << y;
            // Integer division truncates: red 200 at alpha 128 gives 25600 / 255 = 100.
            ASSERT_EQ(pixel.r, GetRValue(color) * a / 255) << x << "," << y;
            ASSERT_EQ(pixel.g, GetGValue(color) * a / 255) << x << "," << y;
            ASSERT_EQ(pixel.b, GetBValue(color) * a / 255) << x << "," << y;
            ASSERT_LE(std::max({pixel.r, pixel.g, pixel.b}), pixel.a);
            covered = covered || a > 0;
        }
    }
    EXPECT_TRUE(covered);
}

TEST(TextPainterTest, ReplaceIntoABitmapWritesTheTextLayerOverExactlyTheRectangle)
{
    // The rectangle leaves a margin on every side of the 120 by 30 layer, so the pixels outside it
    // catch any leak.
    const TRect rect(10, 5, 110, 25);
    // Both premultiplied settings must give the same layer on the replace path.
    for (bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
        auto bitmap = MakeLayer(120, 30, Pattern);
        UseFont(bitmap.get(), RGB(200, 100, 50));
        // Replace is 1, so the pattern under the rectangle is overwritten, not blended.
        TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"Hello", rect, LeftTop, 1,
                                                  premultiplied);
        auto coverage = Coverage(120, 30, L"Hello", rect);
        ExpectTextLayer(bitmap.get(), rect, RGB(200, 100, 50), coverage.get());
    }
}

TEST(TextPainterTest, ASystemColourFontGivesTheActualColourInTheLayer)
{
    const TRect rect(0, 0, 60, 20);
    auto bitmap = MakeLayer(60, 20, Pattern);
    // clGrayText is a system colour rather than an RGB value, so the expected colour goes through
    // ColorToRGB.
    UseFont(bitmap.get(), clGrayText);
    // Uses the narrow-string overload; the coverage below uses the wide string with the same
    // letters.
    TTextPainter::DefaultPainter()->PaintText(bitmap.get(), "Grey", rect, LeftTop, 1, true);
    auto coverage = Coverage(60, 20, L"Grey", rect);
    ExpectTextLayer(bitmap.get(), rect, ColorToRGB(clGrayText), coverage.get());
}

TEST(TextPainterTest, ReplaceOntoACanvasCopiesTheSameLayer)
{
    const TRect rect(4, 3, 70, 24);
    auto viaBitmap = MakeLayer(80, 30, Pattern);
    UseFont(viaBitmap.get(), RGB(10, 200, 90));
    TTextPainter::DefaultPainter()->PaintText(viaBitmap.get(), "Copy", rect, LeftTop, 1, true);
    auto viaCanvas = MakeLayer(80, 30, Pattern);
    UseFont(viaCanvas.get(), RGB(10, 200, 90));
    // The canvas overload with premultiplied false must still give exactly the pixels of the
    // bitmap overload with premultiplied true.
    TTextPainter::DefaultPainter()->PaintText(viaCanvas->GetCanvas(), "Copy", rect, LeftTop, 1,
                                              false);
    EXPECT_EQ(Pixels(viaCanvas.get()), Pixels(viaBitmap.get()));
}

TEST(TextPainterTest, BlendedTextOverTransparentBlackIsTheTextLayer)
{
    const TRect rect(2, 2, 62, 22);
    auto layer = MakeLayer(64, 24, Bgra{0, 0, 0, 0});
    UseFont(layer.get(), RGB(240, 30, 120));
    // The reference layer: DrawAlphaText writes the text layer straight into transparent black.
    TTextPainter::DrawAlphaText(layer.get(), L"Blend", rect, LeftTop, true);

    for (bool onCanvas : {false, true}) {
        SCOPED_TRACE(onCanvas ? "canvas" : "bitmap");
        // The target starts as the same transparent black, so blending the text onto it should
        // reproduce the reference.
        auto target = MakeLayer(64, 24, Bgra{0, 0, 0, 0});
        UseFont(target.get(), RGB(240, 30, 120));
        if (onCanvas)
            TTextPainter::DefaultPainter()->PaintText(target->GetCanvas(), L"Blend", rect,
                                                      LeftTop, 0, true);
        else
            TTextPainter::DefaultPainter()->PaintText(target.get(), L"Blend", rect, LeftTop, 0,
                                                      true);
        const std::vector<Bgra> expected = Pixels(layer.get());
        const std::vector<Bgra> blended = Pixels(target.get());
        // Compares every channel of every pixel, allowing a difference of one step.
        for (size_t i = 0; i < expected.size(); ++i) {
            // the platform's blend may round one step differently
            ASSERT_NEAR(blended[i].a, expected[i].a, 1) << i;
            ASSERT_NEAR(blended[i].r, expected[i].r, 1) << i;
            ASSERT_NEAR(blended[i].g, expected[i].g, 1) << i;
            ASSERT_NEAR(blended[i].b, expected[i].b, 1) << i;
        }
    }
}

TEST(TextPainterTest, EmptyTextClearsOnReplaceAndChangesNothingOtherwise)
{
    const TRect rect(3, 3, 20, 12);
    // cleared marks the case whose rectangle must end up all zero.
    struct Case { const char* name; int replace; bool premultiplied; bool cleared; };
    const Case cases[] = {
        {"replace", 1, true, true},
        {"blended", 0, true, false},
        {"plain", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = MakeLayer(24, 16, Pattern);
        UseFont(bitmap.get(), clRed);
        // An empty string still wipes the rectangle to transparent black on the replace path; the
        // blend and plain paths leave the pattern as it was.
        TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"", rect, LeftTop, c.replace,
                                                  c.premultiplied);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool zero = c.cleared && rect.Contains(TPoint(x, y));
                ASSERT_EQ(PixelAt(bitmap.get(), x, y), zero ? Bgra{} : Pattern) << x << "," << y;
            }
    }
}

TEST(TextPainterTest, AnEmptyOrInvertedRectangleDrawsNothingOnTheLayerPaths)
{
    // Zero width, zero height, and right and bottom before left and top.
    const TRect rects[] = {TRect(5, 5, 5, 15), TRect(5, 5, 15, 5), TRect(12, 12, 3, 3)};
    for (const TRect& rect : rects) {
        for (int replace : {0, 1}) {
            SCOPED_TRACE(testing::Message() << rect.Left << "," << rect.Top << "," << rect.Right
                                            << "," << rect.Bottom << " replace " << replace);
            auto bitmap = MakeLayer(16, 16, Pattern);
            UseFont(bitmap.get(), clRed);
            // DT_NOCLIP would let text spill past the rectangle, so an untouched bitmap shows that
            // an empty rectangle stops drawing altogether rather than just clipping it.
            TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"X", rect, DT_NOCLIP,
                                                      replace, true);
            // The same check through the canvas overload, drawing onto the same bitmap.
            TTextPainter::DefaultPainter()->PaintText(bitmap->GetCanvas(), L"X", rect,
                                                      DT_NOCLIP, replace, true);
            EXPECT_EQ(Pixels(bitmap.get()), Pixels(MakeLayer(16, 16, Pattern).get()));
        }
    }
}

TEST(TextPainterTest, ReplaceReachingOutsideTheBitmapWritesOnlyInsideIt)
{
    // The rectangle runs past every edge of the 20 by 10 bitmap, putting the text origin at (-6,
    // -4).
    const TRect rect(-6, -4, 30, 14);
    auto bitmap = MakeLayer(20, 10, Pattern);
    UseFont(bitmap.get(), RGB(255, 255, 0));
    TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"Wide", rect, LeftTop, 1, true);
    // The coverage uses the same unclipped rectangle, so its glyphs sit at the same offset.
    auto coverage = Coverage(20, 10, L"Wide", rect);
    // The clipped rectangle is the whole bitmap, so every pixel must match the layer and none of
    // the pattern may remain.
    ExpectTextLayer(bitmap.get(), TRect(0, 0, 20, 10), RGB(255, 255, 0), coverage.get());
}

TEST(TextPainterTest, ReplaceLeavesTheBrushInTheFontColourBlendingLeavesItAlone)
{
    auto bitmap = MakeLayer(40, 20, Pattern);
    UseFont(bitmap.get(), clNavy);
    // A lime brush differs from the navy font, so the two paths can be told apart.
    bitmap->GetCanvas()->GetBrush()->SetColor(clLime);
    // The blend path (replace 0) must leave the brush alone.
    TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"a", TRect(0, 0, 40, 20), LeftTop,
                                              0, true);
    EXPECT_EQ(bitmap->GetCanvas()->GetBrush()->GetColor(), clLime);
    // The replace path must leave the brush set to the font colour.
    TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"a", TRect(0, 0, 40, 20), LeftTop,
                                              1, true);
    EXPECT_EQ(bitmap->GetCanvas()->GetBrush()->GetColor(), clNavy);
}

TEST(TextPainterTest, PlainDrawingPutsTheFontColourStraightOnTheTarget)
{
    // Opaque black with white text makes the blue channel equal the coverage, just as in the mask.
    auto bitmap = MakeLayer(40, 20, Bgra{0, 0, 0, 255});
    UseFont(bitmap.get(), clWhite);
    const TRect rect(0, 0, 40, 20);
    const TRect before = rect;
    // replace 0 with premultiplied false selects plain drawing.
    TTextPainter::DefaultPainter()->PaintText(bitmap.get(), L"Ab", rect, LeftTop, 0, false);
    auto coverage = Coverage(40, 20, L"Ab", rect);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(PixelAt(bitmap.get(), x, y).b, PixelAt(coverage.get(), x, y).b);
    // PaintText must not change the caller's rectangle.
    EXPECT_EQ(rect, before);
    // Plain drawing leaves the background mode transparent, so no background box is filled behind
    // the glyphs.
    EXPECT_EQ(GetBkMode(bitmap->GetCanvas()->GetHandle()), TRANSPARENT);
}

TEST(TextPainterTest, MeasuringASingleLineGivesTheTextsExtent)
{
    auto bitmap = MakeLayer(4, 4);
    UseFont(bitmap.get(), clBlack);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        // Starts empty; CalcTextRect grows it to the text's extent.
        TRect rect(0, 0, 0, 0);
        // Runs the wide and the narrow overload with the same letters.
        const int height =
            wide ? TTextPainter::DefaultPainter()->CalcTextRect(bitmap->GetCanvas(), L"Measure",
                                                                rect, DT_SINGLELINE)
                 : TTextPainter::DefaultPainter()->CalcTextRect(bitmap->GetCanvas(), "Measure",
                                                                rect, DT_SINGLELINE);
        SIZE extent{};
        GetTextExtentPoint32W(bitmap->GetCanvas()->GetHandle(), L"Measure", 7, &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(bitmap->GetCanvas()->GetHandle(), &metrics);
        // The width is the string's extent and the height is the font's line height, with the
        // origin kept at (0, 0); the return value is that same height.
        EXPECT_EQ(rect, TRect(0, 0, extent.cx, metrics.tmHeight));
        EXPECT_EQ(height, metrics.tmHeight);
    }
}

TEST(TextPainterTest, TheSharedPainterIsOneObjectThatReleaseKeeps)
{
    TTextPainter* shared = TTextPainter::DefaultPainter();
    // Neither form of release may free the shared painter, and a null pointer passed to
    // ReleasePainter is ignored.
    shared->Release();
    ReleasePainter(shared);
    ReleasePainter(nullptr);   // ignored
    EXPECT_EQ(TTextPainter::DefaultPainter(), shared);
    auto bitmap = MakeLayer(30, 20, Pattern);
    UseFont(bitmap.get(), clRed);
    // The painter must still work afterwards: painting has to change at least one pixel.
    shared->PaintText(bitmap.get(), L"Ok", TRect(0, 0, 30, 20), LeftTop, 1, true);
    EXPECT_NE(Pixels(bitmap.get()), Pixels(MakeLayer(30, 20, Pattern).get()));
}

TEST(TextPainterTest, TheLayerIsSizedToTheRectangleAndCarriesTheCanvasFont)
{
    auto bitmap = MakeLayer(4, 4);
    bitmap->GetCanvas()->GetFont()->SetName(L"Courier New");
    bitmap->GetCanvas()->GetFont()->SetHeight(-21);
    bitmap->GetCanvas()->GetFont()->SetColor(clPurple);
    // The caller owns the returned layer.
    std::unique_ptr<TBitmap> layer(
        TTextPainter::CreateLayer(bitmap->GetCanvas(), TRect(3, 4, 10, 20)));
    EXPECT_EQ(layer->GetPixelFormat(), pf32bit);
    // Width 10 - 3 = 7 and height 20 - 4 = 16: the layer takes the rectangle's size, not its
    // position.
    EXPECT_EQ(layer->GetWidth(), 7);
    EXPECT_EQ(layer->GetHeight(), 16);
    // The name, height and colour of the canvas font all carry over.
    EXPECT_EQ(layer->GetCanvas()->GetFont()->GetName(), L"Courier New");
    EXPECT_EQ(layer->GetCanvas()->GetFont()->GetHeight(), -21);
    EXPECT_EQ(layer->GetCanvas()->GetFont()->GetColor(), clPurple);
}

TEST(TextPainterTest, PlaneWritersClampInThePlaneAndWriteAlpha)
{
    struct Case {
        const char* name;
        bool premultiplied;
        int32_t value;
        int32_t planeAfter;
        Bgra expected;
    };
    // The start has a non-zero alpha, so a write of 0 can be seen.
    const Bgra start{200, 100, 50, 7};
    // Plane values are clamped to 0..255 and the clamped value is written back into the plane.
    // Straight writes keep the colour and set only alpha. Premultiplied writes scale the colour by
    // alpha over 255, rounded to nearest: 200 * 200 / 255 = 156.9 gives 157, 100 gives 78.4 and so
    // 78, and 50 gives 39.2 and so 39.
    const Case cases[] = {
        {"straight 300", false, 300, 255, {200, 100, 50, 255}},
        {"straight 0", false, 0, 0, {200, 100, 50, 0}},
        {"straight 128", false, 128, 128, {200, 100, 50, 128}},
        {"premultiplied 255", true, 255, 255, {200, 100, 50, 255}},
        {"premultiplied 300", true, 300, 255, {200, 100, 50, 255}},
        {"premultiplied 0", true, 0, 0, {0, 0, 0, 0}},
        {"premultiplied 200 rounds", true, 200, 200, {157, 78, 39, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = MakeLayer(3, 2, start);
        // A one-cell plane holding the case's value, which the rectangle below maps onto pixel (1,
        // 1).
        OwnedPlane plane(1, 1, c.value);
        const TRect rect(1, 1, 2, 2);
        if (c.premultiplied)
            PremultipliedAlphaFromPlane(bitmap.get(), rect, plane.Get());
        else
            AlphaFromPlane(bitmap.get(), rect, plane.Get());
        EXPECT_EQ(plane[0][0], c.planeAfter);
        EXPECT_EQ(PixelAt(bitmap.get(), 1, 1), c.expected);
        // The neighbours must keep the start value.
        EXPECT_EQ(PixelAt(bitmap.get(), 0, 1), start);
        EXPECT_EQ(PixelAt(bitmap.get(), 2, 0), start);
    }
}

TEST(TextPainterTest, PlaneWritersSkipCellsOutsideTheBitmap)
{
    for (bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
        auto bitmap = MakeLayer(2, 2, Bgra{255, 255, 255, 0});
        OwnedPlane plane(6, 6);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) plane[i][j] = 10 * i + j;
        const TRect rect(-3, -3, 3, 3);   // the bitmap is the plane's cells [3..4][3..4]
        // Cells that would land at negative coordinates or past column or row 1 are skipped.
        if (premultiplied)
            PremultipliedAlphaFromPlane(bitmap.get(), rect, plane.Get());
        else
            AlphaFromPlane(bitmap.get(), rect, plane.Get());
        // Pixel (x, y) reads cell [y - Top][x - Left]; for example (1, 0) reads [3][4] = 34, so
        // the plane is indexed row first.
        EXPECT_EQ(PixelAt(bitmap.get(), 0, 0).a, 33);
        EXPECT_EQ(PixelAt(bitmap.get(), 1, 0).a, 34);
        EXPECT_EQ(PixelAt(bitmap.get(), 0, 1).a, 43);
        EXPECT_EQ(PixelAt(bitmap.get(), 1, 1).a, 44);
    }
}

// Contract checks, each run alone in a child process by the test below them.
TEST(TextPainterContract, DISABLED_AlphaFromPlaneOn24Bits)
{
    // A 24-bit bitmap breaks the 32-bit requirement of the plane writers; the test below expects
    // the process to stop here.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 2);
    OwnedPlane plane(2, 2);
    AlphaFromPlane(&bitmap, TRect(0, 0, 2, 2), plane.Get());
}

TEST(TextPainterContract, DISABLED_PremultipliedAlphaFromPlaneOn24Bits)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 2);
    OwnedPlane plane(2, 2);
    PremultipliedAlphaFromPlane(&bitmap, TRect(0, 0, 2, 2), plane.Get());
}

TEST(TextPainterContract, DISABLED_ReplaceInto24Bits)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(20, 20);
    // The replace path into a 24-bit bitmap meets the same 32-bit requirement.
    TTextPainter::DefaultPainter()->PaintText(&bitmap, L"x", TRect(0, 0, 20, 20), 0, 1, true);
}

TEST(TextPainterTest, PixelFormatContractsEndTheProgramNamingTheirLine)
{
    // line is matched as a string that must appear in the same output line as the condition and
    // the source path.
    struct Case { const char* name; const char* test; const char* line; };
    const Case cases[] = {
        {"alpha from plane", "TextPainterContract.DISABLED_AlphaFromPlaneOn24Bits", "220"},
        {"premultiplied alpha from plane",
         "TextPainterContract.DISABLED_PremultipliedAlphaFromPlaneOn24Bits", "279"},
        {"replace into a bitmap", "TextPainterContract.DISABLED_ReplaceInto24Bits", "220"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each DISABLED_ test runs by name in a child process, so a contract stop ends only that
        // process.
        const testsupport::ChildResult result = RunTestInChild(c.test);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        // The child must end with the contract-failure code, not by crashing or finishing
        // normally.
        EXPECT_EQ(result.exitCode, ContractFailedExitCode);
        EXPECT_TRUE(SawLineWith(result, {"bitmap->PixelFormat == pf32bit",
                                         "src\\gui\\Painter\\TextPainter", c.line}));
    }
}

}  // namespace
