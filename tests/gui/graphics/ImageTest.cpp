// Blends, clipping, copies, scratch-bitmap draws and premultiplication.
#include "gui/graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BitmapFixture.h"
#include "vcl/TCanvas.h"

namespace {

// Within one step of each channel: AlphaBlend's rounding is the platform's.
void ExpectNear(const Bgra& actual, const Bgra& expected, const std::string& where)
{
    // Only blue, green and red are compared, each allowed one step either way; the fourth byte is
    // not checked here.
    EXPECT_LE(std::abs(actual.b - expected.b), 1) << where;
    EXPECT_LE(std::abs(actual.g - expected.g), 1) << where;
    EXPECT_LE(std::abs(actual.r - expected.r), 1) << where;
}

}  // namespace

TEST(ImageTest, ClipBlendRectClipsToBothBitmapsAndMovesTheOrigin)
{
    struct Case {
        const char* name;
        TRect rect;
        TPoint origin;
        int sourceSize[2], targetSize[2];
        TRect clipped;
        TPoint moved;
    };
    // Traces: "never past the source" leaves 200 - 150 = 50 columns and 200 - 190 = 10 rows from
    // the origin, giving right 55 and bottom 15; "cut rectangle" cuts 4 columns and 1 row, so the
    // origin goes from (-2, 3) to (2, 4); "origin still negative" cuts to (0, 0) with origin (-2,
    // -1), then moves the rectangle by 2 and 1 more to reach origin (0, 0).
    const Case cases[] = {
        {"left edge cut, origin moves", {-10, 0, 100, 50}, {0, 0}, {200, 200}, {300, 300},
         {0, 0, 100, 50}, {10, 0}},
        {"never past the target", {0, 0, 500, 10}, {0, 0}, {400, 10}, {300, 10},
         {0, 0, 300, 10}, {0, 0}},
        {"never past the source", {5, 5, 100, 100}, {150, 190}, {200, 200}, {300, 300},
         {5, 5, 55, 15}, {150, 190}},
        {"negative origin moves the rectangle", {5, 5, 20, 20}, {-3, -2}, {50, 50}, {50, 50},
         {8, 7, 20, 20}, {0, 0}},
        {"cut rectangle pushes the origin into the source", {-4, -1, 10, 10}, {-2, 3},
         {50, 50}, {50, 50}, {0, 0, 10, 10}, {2, 4}},
        {"origin still negative after the cut", {-1, -1, 10, 10}, {-3, -2}, {50, 50}, {50, 50},
         {2, 1, 10, 10}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = MakeBitmap(pf32bit, c.sourceSize[0], c.sourceSize[1]);
        auto target = MakeBitmap(pf32bit, c.targetSize[0], c.targetSize[1]);
        TPoint origin = c.origin;
        // The origin is passed by reference, and the clip shifts it along with the rectangle.
        EXPECT_EQ(ClipBlendRect(target.get(), c.rect, source.get(), origin), c.clipped);
        EXPECT_EQ(origin, c.moved);
    }
}

TEST(ImageTest, ClipBlendRectIsEmptyForAnOriginBeyondTheSource)
{
    auto source = MakeBitmap(pf32bit, 20, 20);
    auto target = MakeBitmap(pf32bit, 30, 30);
    // An x of 25 lies past the 20-wide source, so no column is left to blend.
    TPoint origin(25, 0);
    EXPECT_TRUE(ClipBlendRect(target.get(), TRect(0, 0, 10, 10), source.get(), origin).IsEmpty());

    auto before = Pixels(target.get());
    BlendPremultipliedClipped(target.get(), TRect(0, 0, 10, 10), source.get(), TPoint(25, 0), 255);
    EXPECT_EQ(Pixels(target.get()), before);
    BlendStraightClipped(target.get(), TRect(0, 0, 10, 10), source.get(), TPoint(25, 0), 255);
    // Restoring 32 bits lets the comparison read the same four bytes per pixel as the snapshot
    // taken before.
    target->SetPixelFormat(pf32bit);   // the straight blend made it 24-bit, the pixels stay
    EXPECT_EQ(Pixels(target.get()), before);
}

TEST(ImageTest, BlendStraightFollowsItsTruncatingArithmetic)
{
    // Traces: 200 * 128 / 255 = 100.4 gives 100; at opacity 128 the weight is 128/255 * 128/255 =
    // 0.252, so blue is 200 * 0.252 + 100 * 0.748 = 125.2 and red 12.6 + 74.8 = 87.4, both
    // truncated; for "whole results" (1 * 5 + 103 * 250) / 255 is exactly 101, so a weight rounded
    // slightly low would store 100.
    struct Case { const char* name; Bgra source; Bgra target; uint8_t opacity; Bgra blended; };
    const Case cases[] = {
        {"opaque at full opacity copies", {7, 128, 254, 255}, {90, 90, 90, 0}, 255,
         {7, 128, 254, 0}},
        {"opacity 0 keeps the target", {7, 128, 254, 255}, {90, 91, 92, 0}, 0, {90, 91, 92, 0}},
        {"alpha 0 keeps the target", {7, 128, 254, 0}, {90, 91, 92, 0}, 255, {90, 91, 92, 0}},
        {"127.6 is stored as 127", {174, 174, 174, 187}, {0, 0, 0, 0}, 255, {127, 127, 127, 0}},
        {"half alpha", {200, 100, 50, 128}, {0, 0, 0, 0}, 255, {100, 50, 25, 0}},
        {"half alpha at half opacity", {200, 100, 50, 128}, {100, 100, 100, 0}, 128,
         {125, 100, 87, 0}},
        // exact arithmetic: rounding of a and 1 - a must not lose a whole step
        {"a colour over itself stays", {5, 9, 200, 1}, {5, 9, 200, 0}, 1, {5, 9, 200, 0}},
        {"whole results stay whole", {1, 2, 5, 5}, {103, 206, 107, 0}, 255, {101, 202, 105, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = MakeBitmap(pf32bit, 2, 2, c.source);
        // A 24-bit target reads back with a fourth byte of 0, which is why each expected pixel
        // ends in 0.
        auto target = MakeBitmap(pf24bit, 2, 2, c.target);
        BlendStraight(target.get(), TRect(0, 0, 2, 2), source.get(), TPoint(0, 0), c.opacity);
        EXPECT_EQ(Pixels(target.get()), std::vector<Bgra>(4, c.blended));
    }
}

TEST(ImageTest, BlendStraightKeepsTheNeighboursOfCopiedPixels)
{
    // Opaque pixels next to kept and blended ones, at the row's end too.
    const uint8_t alphas[] = {255, 255, 0, 255, 187, 255, 255};
    auto source = MakeBitmap(pf32bit, 7, 1);
    // Alpha 187 at x = 4 gives blue 174 * 187 / 255 = 127.6, green (40 * 187 + 90 * 68) / 255 =
    // 53.3 and red (187 + 200 * 68) / 255 = 54.07, each truncated; alpha 0 at x = 2 keeps the
    // target.
    for (int x = 0; x < 7; ++x) SetPixelAt(source.get(), x, 0, {174, uint8_t(10 * x), 1, alphas[x]});
    auto target = MakeBitmap(pf24bit, 7, 1, {0, 90, 200, 0});
    BlendStraight(target.get(), TRect(0, 0, 7, 1), source.get(), TPoint(0, 0), 255);
    EXPECT_EQ(Pixels(target.get()), (std::vector<Bgra>{{174, 0, 1, 0}, {174, 10, 1, 0},
                                                       {0, 90, 200, 0}, {174, 30, 1, 0},
                                                       {127, 53, 54, 0}, {174, 50, 1, 0},
                                                       {174, 60, 1, 0}}));
}

TEST(ImageTest, BlendStraightCopiesEveryOpaqueColourExactly)
{
    // Every column holds a different byte in each channel, so all 256 values pass through the
    // opaque copy; only the middle row is checked.
    auto source = MakeBitmap(pf32bit, 256, 3);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            SetPixelAt(source.get(), x, y, {uint8_t(x), uint8_t(255 - x), uint8_t(x ^ 0x5A), 255});
    auto target = MakeBitmap(pf24bit, 256, 3, {1, 2, 3, 0});
    BlendStraight(target.get(), TRect(0, 0, 256, 3), source.get(), TPoint(0, 0), 255);
    for (int x = 0; x < 256; ++x) {
        Bgra expected = PixelAt(source.get(), x, 1);
        expected.a = 0;
        EXPECT_EQ(PixelAt(target.get(), x, 1), expected) << "x " << x;
    }
}

TEST(ImageTest, BlendStraightLeavesTheTarget24BitEvenForAnEmptyRectangle)
{
    auto source = MakeBitmap(pf32bit, 2, 2, {1, 2, 3, 255});
    auto target = MakeBitmap(pf32bit, 2, 2, {9, 8, 7, 6});
    // Left equals right, so the rectangle is zero columns wide, yet the target still changes
    // format.
    BlendStraight(target.get(), TRect(1, 1, 1, 2), source.get(), TPoint(0, 0), 255);
    EXPECT_EQ(target->GetPixelFormat(), pf24bit);
    // After conversion the fourth byte reads 0 while blue, green and red survive.
    EXPECT_EQ(PixelAt(target.get(), 1, 1), (Bgra{9, 8, 7, 0}));   // colours kept
}

TEST(ImageTest, BlendStraightTouchesOnlyPixelsInsideBothBitmaps)
{
    // Target column x meets source column x + 1; the rectangle and the origin both reach out.
    auto source = MakeBitmap(pf32bit, 4, 4);
    FillDistinct(source.get());
    auto target = MakeBitmap(pf24bit, 4, 4, {5, 5, 5, 0});
    // The left edge -2 is cut to 0, moving the origin x from -1 to 1, and the top -2 is cut to 0,
    // moving y from -2 to 0; so target (x, y) takes source (x + 1, y), and column 3 has no source
    // column left.
    BlendStraight(target.get(), TRect(-2, -2, 6, 6), source.get(), TPoint(-1, -2), 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Bgra expected{5, 5, 5, 0};
            if (x + 1 < 4) {
                expected = PixelAt(source.get(), x + 1, y);
                expected.a = 0;
            }
            EXPECT_EQ(PixelAt(target.get(), x, y), expected) << x << "," << y;
        }

    // Far-off rectangles and origins that would wrap in 32 bits touch nothing.
    const auto before = Pixels(target.get());
    // The rectangle is nearly 2^32 wide and the origin sits near INT32_MAX, so sums of them
    // overflow int; the call must leave every pixel unchanged instead of wrapping into the bitmap.
    BlendStraight(target.get(), TRect(INT32_MIN + 1, 0, INT32_MAX, 4), source.get(),
                  TPoint(INT32_MAX - 1, 0), 255);
    // An inverted rectangle also blends nothing.
    BlendStraight(target.get(), TRect(3, 3, 2, 2), source.get(), TPoint(0, 0), 255);
    EXPECT_EQ(Pixels(target.get()), before);
}

TEST(ImageTest, BlendStraightOfABitmapOntoItselfOnlyConvertsIt)
{
    // Made 24-bit as the target, it is no 32-bit source any more: nothing is read as one.
    auto bitmap = MakeBitmap(pf32bit, 3, 3, {40, 50, 60, 128});
    // The same bitmap is both target and source.
    BlendStraight(bitmap.get(), TRect(0, 0, 3, 3), bitmap.get(), TPoint(0, 0), 255);
    EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
    EXPECT_EQ(Pixels(bitmap.get()), std::vector<Bgra>(9, Bgra{40, 50, 60, 0}));
}

TEST(ImageTest, BlendPremultipliedIsSourceOverWithTheLayersAlpha)
{
    auto layer = MakeBitmap(pf32bit, 4, 4, {64, 32, 16, 128});   // premultiplied half alpha
    SetPixelAt(layer.get(), 0, 0, {10, 20, 30, 255});
    SetPixelAt(layer.get(), 1, 0, {0, 0, 0, 0});
    auto target = MakeBitmap(pf32bit, 4, 4, {200, 200, 200, 255});
    BlendPremultipliedClipped(target.get(), TRect(0, 0, 4, 4), layer.get(), TPoint(0, 0), 255);
    EXPECT_EQ(target->GetPixelFormat(), pf32bit);
    ExpectNear(PixelAt(target.get(), 0, 0), {10, 20, 30, 255}, "opaque");
    ExpectNear(PixelAt(target.get(), 1, 0), {200, 200, 200, 255}, "transparent");
    ExpectNear(PixelAt(target.get(), 2, 2), {164, 132, 116, 255}, "half");   // c + 200 * 127/255

    // half opacity: c * 128/255 + 200 * (1 - 255 * 128/255 / 255)
    auto faint = MakeBitmap(pf32bit, 1, 1, {200, 200, 200, 255});
    // The 1x1 target meets layer pixel (0, 0), the opaque one: blue is 10 * 128/255 + 200 * (1 -
    // 128/255) = 5.0 + 99.6, about 105.
    BlendPremultiplied(faint.get(), TRect(0, 0, 1, 1), layer.get(), TPoint(0, 0), 128);
    ExpectNear(PixelAt(faint.get(), 0, 0), {105, 110, 115, 255}, "half opacity");
}

TEST(ImageTest, BlendPremultipliedClippedMovesOnlyItsOwnCopyOfTheOrigin)
{
    auto layer = MakeBitmap(pf32bit, 4, 4);
    FillDistinct(layer.get());
    auto target = MakeBitmap(pf32bit, 4, 4, {0, 0, 0, 255});
    const TPoint origin(-1, 0);
    // The origin is const, and the clipped blend shifts only its own copy, which the next check
    // confirms.
    BlendPremultipliedClipped(target.get(), TRect(0, 0, 4, 4), layer.get(), origin, 255);
    EXPECT_EQ(origin, TPoint(-1, 0));
    // target column x + 1 shows layer column x; column 0 is untouched
    EXPECT_EQ(PixelAt(target.get(), 0, 2), (Bgra{0, 0, 0, 255}));
    ExpectNear(PixelAt(target.get(), 2, 2), PixelAt(layer.get(), 1, 2), "shifted");
}

TEST(ImageTest, CopiesMoveExactlyTheRectangle)
{
    auto source = MakeBitmap(pf32bit, 4, 4);
    FillDistinct(source.get(), 77);

    // CopyFromCanvas: size and format of the bitmap, pixels of the area
    auto grabbed = MakeBitmap(pf24bit, 1, 1);
    // A mode other than cmSrcCopy is set first, so the check after the copy shows CopyFromCanvas
    // leaves cmSrcCopy on the canvas.
    source->GetCanvas()->SetCopyMode(cmSrcInvert);
    // The rectangle (1, 1, 3, 4) is 2 wide and 3 high, so the 1x1 bitmap is resized; its pixel (1,
    // 2) is canvas pixel (2, 3).
    CopyFromCanvas(source->GetCanvas(), grabbed.get(), TRect(1, 1, 3, 4));
    EXPECT_EQ(source->GetCanvas()->GetCopyMode(), cmSrcCopy);
    EXPECT_EQ(grabbed->GetPixelFormat(), pf24bit);
    ASSERT_EQ(grabbed->GetWidth(), 2);
    ASSERT_EQ(grabbed->GetHeight(), 3);
    Bgra corner = PixelAt(source.get(), 2, 3);
    corner.a = 0;
    EXPECT_EQ(PixelAt(grabbed.get(), 1, 2), corner);

    // CopyBitmapRect: 32 to 32 keeps the fourth byte, and only the rectangle changes
    auto target = MakeBitmap(pf32bit, 4, 4, {1, 1, 1, 1});
    // Target column 2 meets source column 0 and target row 1 meets source row 2, so target (x, y)
    // takes source (x - 2, y + 1).
    CopyBitmapRect(target.get(), TRect(2, 1, 4, 3), source.get(), TPoint(0, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 2 && y >= 1 && y < 3;
            const Bgra expected = inside ? PixelAt(source.get(), x - 2, y + 1) : Bgra{1, 1, 1, 1};
            EXPECT_EQ(PixelAt(target.get(), x, y), expected) << x << "," << y;
        }
}

TEST(ImageTest, EmptyOrInvertedRectanglesTouchNothing)
{
    auto source = MakeBitmap(pf32bit, 4, 4);
    FillDistinct(source.get(), 200);
    // The first rectangle has right below left, the second bottom above top, and the third is
    // zero-sized.
    const TRect rects[] = {{3, 0, 1, 4}, {0, 3, 4, 1}, {2, 2, 2, 2}};
    for (const TRect& rect : rects) {
        SCOPED_TRACE(std::to_string(rect.Left) + "," + std::to_string(rect.Top) + "," +
                     std::to_string(rect.Right) + "," + std::to_string(rect.Bottom));
        auto target = MakeBitmap(pf32bit, 4, 4, {9, 9, 9, 9});
        const auto before = Pixels(target.get());
        CopyBitmapRect(target.get(), rect, source.get(), TPoint(0, 0));
        CopyToCanvas(target->GetCanvas(), rect, source.get(), TPoint(0, 0));
        BlendPremultiplied(target.get(), rect, source.get(), TPoint(0, 0), 255);
        DrawPremultiplied(target->GetCanvas(), rect, source.get(), TPoint(0, 0), 255);
        DrawStraight(target->GetCanvas(), rect, source.get(), TPoint(0, 0), 255);
        EXPECT_EQ(Pixels(target.get()), before);
        auto grabbed = MakeBitmap(pf24bit, 3, 2);
        CopyFromCanvas(target->GetCanvas(), grabbed.get(), rect);
        EXPECT_EQ(Pixels(target.get()), before);
        // Only inverted rectangles keep the bitmap's old 3x2 size; the zero-sized one resizes it
        // to 0x0, as the next test expects.
        if (rect.Right < rect.Left || rect.Bottom < rect.Top) {   // inverted: no size to take
            EXPECT_EQ(grabbed->GetWidth(), 3);
            EXPECT_EQ(grabbed->GetHeight(), 2);
        }
    }
}

TEST(ImageTest, CopyFromCanvasSizesTheBitmapToAnEmptyRectangleToo)
{
    auto source = MakeBitmap(pf32bit, 4, 4);
    FillDistinct(source.get());
    struct Case { TRect rect; int width, height; };
    // Each rectangle is zero in width, in height, or in both, and the grabbed bitmap takes exactly
    // that size while staying 24-bit.
    const Case cases[] = {{{1, 1, 1, 4}, 0, 3}, {{0, 2, 3, 2}, 3, 0}, {{2, 2, 2, 2}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.Left) + "," + std::to_string(c.rect.Top) + "," +
                     std::to_string(c.rect.Right) + "," + std::to_string(c.rect.Bottom));
        auto grabbed = MakeBitmap(pf24bit, 5, 6);
        source->GetCanvas()->SetCopyMode(cmSrcInvert);
        CopyFromCanvas(source->GetCanvas(), grabbed.get(), c.rect);
        EXPECT_EQ(grabbed->GetWidth(), c.width);
        EXPECT_EQ(grabbed->GetHeight(), c.height);
        EXPECT_EQ(grabbed->GetPixelFormat(), pf24bit);
        EXPECT_EQ(source->GetCanvas()->GetCopyMode(), cmSrcCopy);
    }
}

TEST(ImageTest, DrawStraightBlendsOntoTheCanvasThroughA24BitScratch)
{
    auto graphic = MakeBitmap(pf32bit, 4, 4, {200, 100, 50, 128});
    SetPixelAt(graphic.get(), 3, 3, {10, 20, 30, 255});
    auto target = MakeBitmap(pf24bit, 6, 6, {100, 100, 100, 0});
    // Graphic pixel (0, 0) lands on target (2, 2) and the opaque (3, 3) lands on (5, 5), while (1,
    // 1) lies outside the rectangle.
    DrawStraight(target->GetCanvas(), TRect(2, 2, 6, 6), graphic.get(), TPoint(0, 0), 128);
    EXPECT_EQ(target->GetPixelFormat(), pf24bit);
    EXPECT_EQ(PixelAt(target.get(), 1, 1), (Bgra{100, 100, 100, 0}));
    EXPECT_EQ(PixelAt(target.get(), 2, 2), (Bgra{125, 100, 87, 0}));   // as BlendStraight
    // Green is 20 * 128/255 + 100 * 127/255 = 59.8 and red is 15.06 + 49.8 = 64.86; both are
    // truncated like blue.
    EXPECT_EQ(PixelAt(target.get(), 5, 5), (Bgra{54, 59, 64, 0}));   // 54.82 truncated
}

TEST(ImageTest, DrawPremultipliedBlendsOntoTheCanvasThroughA32BitScratch)
{
    auto graphic = MakeBitmap(pf32bit, 3, 3, {64, 32, 16, 128});
    SetPixelAt(graphic.get(), 0, 0, {0, 0, 0, 0});
    auto target = MakeBitmap(pf32bit, 5, 5, {200, 200, 200, 255});
    // Graphic pixel (0, 0), the transparent one, lands on (1, 1), and (4, 4) lies past the
    // rectangle's right and bottom edges.
    DrawPremultiplied(target->GetCanvas(), TRect(1, 1, 4, 4), graphic.get(), TPoint(0, 0), 255);
    EXPECT_EQ(target->GetPixelFormat(), pf32bit);
    EXPECT_EQ(PixelAt(target.get(), 0, 0), (Bgra{200, 200, 200, 255}));
    ExpectNear(PixelAt(target.get(), 1, 1), {200, 200, 200, 255}, "transparent");
    ExpectNear(PixelAt(target.get(), 3, 3), {164, 132, 116, 255}, "half");
    EXPECT_EQ(PixelAt(target.get(), 4, 4), (Bgra{200, 200, 200, 255}));
}

TEST(ImageTest, PremultiplyAlphaTruncatesEveryColourAndAlphaPair)
{
    // Column = colour, row = alpha; a width of 256 + 3 also reaches the last odd pixels.
    auto bitmap = MakeBitmap(pf32bit, 259, 256);
    for (int a = 0; a < 256; ++a)
        for (int x = 0; x < 259; ++x) {
            const int c = x % 256;
            SetPixelAt(bitmap.get(), x, a, {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)});
        }
    // Each pixel is expected to become channel * alpha / 255 in integer division, with alpha kept,
    // e.g. 200 at alpha 128 gives 100.
    PremultiplyAlpha(bitmap.get());
    int wrong = 0;
    for (int a = 0; a < 256; ++a)
        for (int x = 0; x < 259; ++x) {
            const int c = x % 256;
            const Bgra expected{uint8_t(c * a / 255), uint8_t((255 - c) * a / 255),
                                uint8_t((c / 2) * a / 255), uint8_t(a)};
            // Every mismatch is counted, but only the first four add a failure message, so one
            // systematic error does not flood the output.
            if (PixelAt(bitmap.get(), x, a) != expected && ++wrong < 5)
                ADD_FAILURE() << "colour " << c << " alpha " << a;
        }
    EXPECT_EQ(wrong, 0);
    // Premultiplying rewrites the bytes, and the test expects the alpha format to read afIgnored
    // afterwards.
    EXPECT_EQ(bitmap->GetAlphaFormat(), afIgnored);
}

TEST(ImageTest, PremultiplyAlphaKnownPixelsAndOtherFormats)
{
    auto bitmap = MakeBitmap(pf32bit, 1, 1, {200, 100, 50, 128});
    PremultiplyAlpha(bitmap.get());
    // 200, 100 and 50 at alpha 128 become 100.4, 50.2 and 25.1, truncated, and alpha stays 128.
    EXPECT_EQ(PixelAt(bitmap.get(), 0, 0), (Bgra{100, 50, 25, 128}));

    auto clear = MakeBitmap(pf32bit, 1, 1, {200, 100, 50, 0});
    PremultiplyAlpha(clear.get());
    EXPECT_EQ(PixelAt(clear.get(), 0, 0), (Bgra{0, 0, 0, 0}));

    // A 24-bit bitmap has no alpha byte, so its pixels are expected unchanged.
    auto shallow = MakeBitmap(pf24bit, 5, 1, {200, 100, 50, 0});
    const auto before = Pixels(shallow.get());
    PremultiplyAlpha(shallow.get());
    EXPECT_EQ(Pixels(shallow.get()), before);
}
