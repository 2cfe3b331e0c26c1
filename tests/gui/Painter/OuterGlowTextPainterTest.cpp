/*
 * Checks the outer-glow text painter: how Radius and Offset shape the text box, the glow rectangle
 * and measured sizes, that a fresh painter draws and measures like the default painter, and that
 * drawing with no room, a negative offset or an inverted glow rectangle stays in bounds. Targets
 * are 32-bit layers from LayerFixture, mostly filled with Pattern, whose colour exceeds its alpha,
 * so a pixel the painter leaves alone can be told apart from premultiplied output. Pixels compares
 * whole bitmaps row by row, and the last tests cover the black layer and how painters are
 * released.
 */
#include "gui/Painter/OuterGlowTextPainter.h"

#include <gtest/gtest.h>

#include <vector>

#include "LayerFixture.h"

namespace {

using namespace layers;

TEST(OuterGlowTextPainterTest, TextBoxAndGlowRectangleFollowRadiusAndOffset)
{
    struct Case {
        const char* name;
        uint32_t radius;
        TPoint offset;
        TRect rect, textBox, glowRect;
    };
    // The expected boxes follow left + r, top + r, right - r - Offset.X and bottom - r - Offset.Y,
    // with right and bottom raised to left and top when they would cross: in too low, 9 - 4 - 2 =
    // 3 is below 4, so the box is empty at 4. The glow rectangle is the input with only its top
    // left moved by Offset.
    const Case cases[] = {
        {"no glow", 0, {0, 0}, {0, 0, 50, 20}, {0, 0, 50, 20}, {0, 0, 50, 20}},
        {"radius 3", 3, {0, 0}, {10, 10, 60, 40}, {13, 13, 57, 37}, {10, 10, 60, 40}},
        {"radius 3, offset 1,1", 3, {1, 1}, {0, 0, 100, 30}, {3, 3, 96, 26}, {1, 1, 100, 30}},
        {"negative offset", 2, {-2, -1}, {0, 0, 40, 20}, {2, 2, 40, 19}, {-2, -1, 40, 20}},
        {"width 2r + x - 1 leaves no room", 3, {1, 0}, {0, 0, 6, 20}, {3, 3, 3, 17},
         {1, 0, 6, 20}},
        {"too low", 4, {0, 2}, {0, 0, 30, 9}, {4, 4, 26, 4}, {0, 2, 30, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOuterGlowTextPainter painter;
        painter.Radius = c.radius;
        painter.Offset = c.offset;
        EXPECT_EQ(painter.TextBox(c.rect), c.textBox);
        EXPECT_EQ(painter.GlowRect(c.rect), c.glowRect);
    }
}

TEST(OuterGlowTextPainterTest, MeasuringGrowsByTwiceTheRadiusAndByTheOffset)
{
    auto bitmap = MakeLayer(4, 4);
    UseFont(bitmap.get(), clBlack);
    TCanvas* canvas = bitmap->GetCanvas();
    TRect plain(0, 0, 0, 0);
    TTextPainter::DefaultPainter()->CalcTextRect(canvas, L"Measure", plain, DT_SINGLELINE);
    ASSERT_GT(plain.Width(), 0);

    TRadiateTextPainter radiate;
    radiate.Radius = 3;
    TOuterGlowTextPainter outer;
    outer.Radius = 3;
    outer.Offset = TPoint(1, 2);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        TRect grown(0, 0, 0, 0), offset(0, 0, 0, 0);
        if (wide) {
            radiate.CalcTextRect(canvas, L"Measure", grown, DT_SINGLELINE);
            outer.CalcTextRect(canvas, L"Measure", offset, DT_SINGLELINE);
        } else {
            radiate.CalcTextRect(canvas, "Measure", grown, DT_SINGLELINE);
            outer.CalcTextRect(canvas, "Measure", offset, DT_SINGLELINE);
        }
        // Radiate grows both sides by 2r = 6; the outer glow adds its Offset as well, 6 + 1 and 6
        // + 2, for both the narrow and the wide string overloads.
        EXPECT_EQ(grown, TRect(0, 0, plain.Right + 6, plain.Bottom + 6));
        EXPECT_EQ(offset, TRect(0, 0, plain.Right + 7, plain.Bottom + 8));
    }

    TRect empty(5, 5, 5, 5);   // nothing measured: nothing grown
    outer.CalcTextRect(canvas, L"", empty, DT_SINGLELINE);
    EXPECT_EQ(empty.Width(), 0);
}

// A fresh glow painter draws and measures exactly like the plain painter.
TEST(OuterGlowTextPainterTest, AFreshGlowPainterDrawsLikeThePlainPainter)
{
    struct Case { const char* name; bool onCanvas; int replace; bool premultiplied; };
    const Case cases[] = {
        {"bitmap plain", false, 0, false},   {"bitmap blended", false, 0, true},
        {"bitmap replace", false, 1, true},  {"canvas plain", true, 0, false},
        {"canvas blended", true, 0, true},   {"canvas replace", true, 1, false},
    };
    UniquePainter<TOuterGlowTextPainter> glow(CreateOuterGlowTextPainter());
    const TRect rect(3, 2, 70, 22);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bgra> results[2];
        // The same text goes through the default painter and a fresh glow painter onto identical
        // Pattern layers, and the whole bitmaps are compared.
        TTextPainter* painters[2] = {TTextPainter::DefaultPainter(), glow.get()};
        for (int i = 0; i < 2; ++i) {
            auto target = MakeLayer(80, 26, Pattern);
            UseFont(target.get(), RGB(30, 160, 220));
            if (c.onCanvas)
                painters[i]->PaintText(target->GetCanvas(), L"Same", rect, LeftTop, c.replace,
                                       c.premultiplied);
            else
                painters[i]->PaintText(target.get(), "Same", rect, LeftTop, c.replace,
                                       c.premultiplied);
            results[i] = Pixels(target.get());
        }
        EXPECT_EQ(results[1], results[0]);
        // The text must have changed the layer, or equal results would prove nothing.
        EXPECT_NE(results[0], Pixels(MakeLayer(80, 26, Pattern).get()));
    }

    auto bitmap = MakeLayer(4, 4);
    UseFont(bitmap.get(), clBlack);
    TRect plain(0, 0, 0, 0), measured(0, 0, 0, 0);
    TTextPainter::DefaultPainter()->CalcTextRect(bitmap->GetCanvas(), L"Same", plain, 0);
    glow->CalcTextRect(bitmap->GetCanvas(), L"Same", measured, 0);
    // Measuring with format 0 must agree as well.
    EXPECT_EQ(measured, plain);
}

TEST(OuterGlowTextPainterTest, ReplaceOntoACanvasClearsTheRestOfTheRectangle)
{
    TOuterGlowTextPainter painter;
    painter.Radius = 2;
    painter.Offset = TPoint(1, 1);
    painter.Color = clYellow;
    const TRect rect(5, 5, 95, 45);
    auto bitmap = MakeLayer(100, 50, Bgra{9, 9, 9, 255});
    UseFont(bitmap.get(), clWhite);
    painter.PaintText(bitmap->GetCanvas(), L"Hi", rect, LeftTop, 1, true);

    bool glowSeen = false;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Bgra pixel = PixelAt(bitmap.get(), x, y);
            // Outside rect the background stays; inside, pixels far from the text are cleared to
            // zero and the rest must be premultiplied, with no channel above alpha.
            if (!rect.Contains(TPoint(x, y)))
                ASSERT_EQ(pixel, (Bgra{9, 9, 9, 255})) << x << "," << y;
            else if (x >= 60 || y >= 35)   // far from the text and its glow
                ASSERT_EQ(pixel, Bgra{}) << x << "," << y;
            else
                ASSERT_LE(std::max({pixel.r, pixel.g, pixel.b}), pixel.a) << x << "," << y;
            // clYellow has no blue while the white text does, so a pixel with alpha, red and zero
            // blue can only be glow.
            glowSeen = glowSeen || (pixel.a > 0 && pixel.b == 0 && pixel.r > 0);
        }
    }
    EXPECT_TRUE(glowSeen);   // pure yellow glow somewhere
}

TEST(OuterGlowTextPainterTest, WithoutRoomForTheTextNothingIsDrawn)
{
    struct Case { const char* name; bool onCanvas; int replace; };
    const Case cases[] = {
        {"bitmap blended", false, 0}, {"canvas blended", true, 0}, {"bitmap replace", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOuterGlowTextPainter painter;
        painter.Radius = 3;
        painter.Offset = TPoint(1, 0);
        // This width leaves the text box empty, as in the width 2r + x - 1 case above, so the
        // all-zero layer must keep zero alpha everywhere.
        const TRect rect(10, 0, 10 + 2 * 3 + 1 - 1, 20);   // width 2r + Offset.X - 1
        auto bitmap = MakeLayer(30, 20, Bgra{0, 0, 0, 0});
        UseFont(bitmap.get(), clWhite);
        if (c.onCanvas)
            painter.PaintText(bitmap->GetCanvas(), L"W", rect, LeftTop, c.replace, true);
        else
            painter.PaintText(bitmap.get(), L"W", rect, LeftTop, c.replace, true);
        EXPECT_EQ(CountAlpha(bitmap.get()), 0);
    }
}

TEST(OuterGlowTextPainterTest, InPlaceGlowsWithANegativeOffsetStayInsideTheirBitmap)
{
    for (bool onCanvas : {false, true}) {
        SCOPED_TRACE(onCanvas ? "canvas" : "bitmap");
        TOuterGlowTextPainter painter;
        painter.Radius = 2;
        // This offset puts the glow rectangle's top left at -6,-5, outside the bitmap.
        painter.Offset = TPoint(-6, -5);
        painter.Color = clWhite;
        auto bitmap = MakeLayer(24, 16, Pattern);
        UseFont(bitmap.get(), clWhite);
        const TRect rect(0, 0, 24, 16);
        if (onCanvas)
            painter.PaintText(bitmap->GetCanvas(), L"Edge", rect, LeftTop, 1, true);
        else
            painter.PaintText(bitmap.get(), L"Edge", rect, LeftTop, 1, true);
        // Pattern's colour bytes exceed its alpha, so passing this check also shows every pixel of
        // the full-bitmap rectangle was rewritten.
        for (const Bgra& p : Pixels(bitmap.get()))
            ASSERT_LE(std::max({p.r, p.g, p.b}), p.a);   // premultiplied glow and text only
        EXPECT_GT(CountAlpha(bitmap.get()), 0);
    }
}

TEST(OuterGlowTextPainterTest, AGlowRectangleInvertedByTheOffsetDrawsNothing)
{
    TOuterGlowTextPainter painter;
    painter.Radius = 2;
    painter.Offset = TPoint(40, 40);
    auto bitmap = MakeLayer(30, 20, Pattern);
    UseFont(bitmap.get(), clWhite);
    // With Offset 40,40 the text box collapses and the glow rectangle 40,40,30,20 is inverted, so
    // neither call may touch the Pattern layer.
    painter.BlendText(bitmap.get(), L"x", TRect(0, 0, 30, 20), LeftTop, true);
    painter.CopyGlow(bitmap.get(), L"x", TRect(40, 40, 30, 20), LeftTop, true);
    EXPECT_EQ(Pixels(bitmap.get()), Pixels(MakeLayer(30, 20, Pattern).get()));
}

TEST(OuterGlowTextPainterTest, ABlackLayerStartsTransparentBlack)
{
    std::unique_ptr<TBitmap> layer(CreateBlackLayer(5, 3));
    EXPECT_EQ(layer->GetPixelFormat(), pf32bit);
    // 15 default Bgra values: every byte zero, alpha included.
    EXPECT_EQ(Pixels(layer.get()), std::vector<Bgra>(15));
}

// Counts destructor calls, so the tests see a painter deleted through a base pointer exactly once.
struct CountedPainter : TOuterGlowTextPainter {
    explicit CountedPainter(int& deleted) : m_deleted(deleted) {}
    ~CountedPainter() override { ++m_deleted; }
    int& m_deleted;
};

TEST(OuterGlowTextPainterTest, ReleaseDeletesTheGlowPainter)
{
    int deleted = 0;
    ReleasePainter(new CountedPainter(deleted));
    EXPECT_EQ(deleted, 1);
    { UniquePainter<TTextPainter> owned(new CountedPainter(deleted)); }
    EXPECT_EQ(deleted, 2);
    ReleasePainter(nullptr);
}

}  // namespace
