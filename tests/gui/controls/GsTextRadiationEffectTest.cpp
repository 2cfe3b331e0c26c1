/*
 * Checks the text glow effect: its starting values, which setters report through the handler given
 * to its constructor, how SetFont and Assign copy state, and how the painter it owns draws.
 * Setters compare with the stored value and report only a real change, while SetFont reports
 * whenever it gets a different font object and Assign reports once per call. The painting tests
 * draw into layers and compare their pixels. They check that offsets shift the text inside the
 * rectangle, that an unshifted drawing goes straight to the target, and that the painter puts the
 * effect's font on any canvas it measures or paints on.
 */
#include "gui/controls/GsTextRadiationEffect.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../Painter/LayerFixture.h"
#include "gui/controls/GsTextMargins.h"
#include "vcl/Exception.h"

namespace {

using namespace layers;

using gs::GsTextRadiationEffect;

// The same recorder as in the margins tests: each handler call appends its sender.
struct Reports {
    void Record(TObject* sender) { senders.push_back(sender); }
    TNotifyEvent Event() { return {this, &Reports::Record}; }
    std::vector<TObject*> senders;
};

TEST(GsTextRadiationEffectTest, StartsWithTheGlowPainterDefaultsAndReportsNothing)
{
    Reports reports;
    // The handler comes in through the constructor here, whereas the margins take theirs through
    // the OnChange field.
    GsTextRadiationEffect effect(reports.Event());
    EXPECT_EQ(effect.GetOpacity(), 255);
    EXPECT_EQ(effect.GetRadius(), 0u);
    EXPECT_EQ(effect.GetSpread(), 0);
    EXPECT_EQ(effect.GetColor(), TColor(0xBFFFFF));
    EXPECT_EQ(effect.GetOffsetX(), 0);
    EXPECT_EQ(effect.GetOffsetY(), 0);
    ASSERT_NE(effect.GetFont(), nullptr);
    EXPECT_NE(effect.GetPainter(), nullptr);
    // Two calls return the same pointer, so the painter is made once and kept rather than made on
    // each call.
    EXPECT_EQ(effect.GetPainter(), effect.GetPainter());
    EXPECT_TRUE(reports.senders.empty());
}

TEST(GsTextRadiationEffectTest, SettersReportAChangeButNotTheSameValue)
{
    using Effect = GsTextRadiationEffect;
    struct Case {
        const char* name;
        std::function<void(Effect&)> set;
        std::function<bool(const Effect&)> holds;
    };
    // RadiationX/RadiationY and OffsetX/OffsetY are checked crosswise, each setter read back
    // through the other name's getter, so both names must stay bound to the same stored value.
    const Case cases[] = {
        {"Opacity", [](Effect& e) { e.SetOpacity(128); },
         [](const Effect& e) { return e.GetOpacity() == 128; }},
        {"Radius", [](Effect& e) { e.SetRadius(3); },
         [](const Effect& e) { return e.GetRadius() == 3; }},
        {"Spread", [](Effect& e) { e.SetSpread(9); },
         [](const Effect& e) { return e.GetSpread() == 9; }},
        {"Color", [](Effect& e) { e.SetColor(clGrayText); },
         [](const Effect& e) { return e.GetColor() == clGrayText; }},
        {"RadiationX", [](Effect& e) { e.SetRadiationX(-2); },
         [](const Effect& e) { return e.GetOffsetX() == -2; }},
        {"RadiationY", [](Effect& e) { e.SetRadiationY(5); },
         [](const Effect& e) { return e.GetOffsetY() == 5; }},
        {"OffsetX", [](Effect& e) { e.SetOffsetX(7); },
         [](const Effect& e) { return e.GetRadiationX() == 7; }},
        {"OffsetY", [](Effect& e) { e.SetOffsetY(-1); },
         [](const Effect& e) { return e.GetRadiationY() == -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        Effect effect(reports.Event());
        c.set(effect);
        c.set(effect);   // the same value again: no report
        EXPECT_TRUE(c.holds(effect));
        // Exactly one report, from the effect itself: the first set changes the value and the
        // second matches it, so it is dropped.
        EXPECT_EQ(reports.senders, (std::vector<TObject*>{&effect}));
    }
}

// Writes back each starting value, mixing both naming schemes; each equals what is stored, so none
// may report.
TEST(GsTextRadiationEffectTest, DefaultValuesWrittenAgainReportNothing)
{
    Reports reports;
    GsTextRadiationEffect effect(reports.Event());
    effect.SetOpacity(255);
    effect.SetRadius(0);
    effect.SetSpread(0);
    effect.SetColor(0xBFFFFF);
    effect.SetOffsetX(0);
    effect.SetRadiationY(0);
    EXPECT_TRUE(reports.senders.empty());
}

TEST(GsTextRadiationEffectTest, AnotherFontObjectReportsEvenWithEqualAttributes)
{
    Reports reports;
    GsTextRadiationEffect effect(reports.Event());
    TFont other;
    other.SetName(effect.GetFont()->GetName());
    other.SetHeight(effect.GetFont()->GetHeight());
    other.SetColor(effect.GetFont()->GetColor());
    // Only the name, height and color were copied, yet a report still comes, because SetFont
    // compares font objects and not their attributes.
    effect.SetFont(&other);
    EXPECT_EQ(reports.senders.size(), 1u);

    other.SetHeight(-20);
    other.SetColor(clRed);
    effect.SetFont(&other);
    EXPECT_EQ(effect.GetFont()->GetHeight(), -20);
    EXPECT_EQ(effect.GetFont()->GetColor(), clRed);
    EXPECT_NE(effect.GetFont(), &other);   // a copy, not the caller's object
    EXPECT_EQ(reports.senders.size(), 2u);

    effect.SetFont(effect.GetFont());        // its own font: nothing
    effect.GetFont()->SetColor(clBlue);      // the font is not watched
    // Still two reports: neither passing the effect its own font nor changing that font directly
    // reaches the handler.
    EXPECT_EQ(reports.senders.size(), 2u);
}

TEST(GsTextRadiationEffectTest, AssignCopiesEverythingAndReportsOnceEvenWhenEqual)
{
    // Built without a handler, so the source itself can never report.
    GsTextRadiationEffect source;
    source.SetOpacity(100);
    source.SetRadius(4);
    source.SetSpread(50);
    source.SetColor(clNavy);
    source.SetOffsetX(3);
    source.SetOffsetY(-3);
    // The font is changed through the getter, which hands out the effect's own font object.
    source.GetFont()->SetHeight(-17);
    source.GetFont()->SetColor(clMaroon);
    Reports reports;
    GsTextRadiationEffect dest(reports.Event());

    dest.Assign(&source);
    dest.Assign(&source);

    EXPECT_EQ(dest.GetOpacity(), 100);
    EXPECT_EQ(dest.GetRadius(), 4u);
    EXPECT_EQ(dest.GetSpread(), 50);
    EXPECT_EQ(dest.GetColor(), clNavy);
    EXPECT_EQ(dest.GetOffsetX(), 3);
    EXPECT_EQ(dest.GetOffsetY(), -3);
    EXPECT_EQ(dest.GetFont()->GetHeight(), -17);
    EXPECT_EQ(dest.GetFont()->GetColor(), clMaroon);
    // Two reports for two Assign calls, although the second copies equal values; the setters, by
    // contrast, drop equal values.
    EXPECT_EQ(reports.senders, (std::vector<TObject*>(2, &dest)));
}

TEST(GsTextRadiationEffectTest, AssigningAcrossClassesRaises)
{
    GsTextRadiationEffect effect;
    gs::GsTextMargins margins;
    EXPECT_THROW(effect.Assign(&margins), EConvertError);
    EXPECT_THROW(margins.Assign(&effect), EConvertError);
    // Assign raises for a foreign class in either direction, and for null.
    EXPECT_THROW(effect.Assign(nullptr), EConvertError);
}

TEST(GsTextRadiationEffectTest, ThePainterOutlivesItsRelease)
{
    GsTextRadiationEffect effect;
    TTextPainter* painter = effect.GetPainter();
    painter->Release();   // does nothing: the effect owns it
    auto target = MakeLayer(40, 20);
    painter->PaintText(target.get(), L"Ab", TRect(0, 0, 40, 20), DT_LEFT | DT_TOP, 0, true);
    // Comparing with a fresh blank layer shows that the text left marks, so the painter was not
    // freed by Release.
    EXPECT_NE(Pixels(target.get()), Pixels(MakeLayer(40, 20).get()));   // it still draws
}

// Drawing with an effect: the effect's font goes to the target; on a bitmap the text moves
// by the offsets and stays inside the given rectangle.
class EffectDrawing : public ::testing::Test {
protected:
    // An opaque, colored background, so the white text and the untouched pixels can be told apart.
    static constexpr Bgra Background{40, 80, 120, 255};
    static constexpr UINT Format = DT_LEFT | DT_TOP | DT_SINGLELINE;

    // White, non-antialiased text gives crisp pixels, so a shifted drawing can be matched pixel
    // for pixel against the unshifted one.
    EffectDrawing()
    {
        effect.GetFont()->SetHeight(-16);
        effect.GetFont()->SetColor(clWhite);
        effect.GetFont()->SetQuality(fqNonAntialiased);
    }

    // Sets both offsets, paints "WW" on a fresh background layer and returns its pixels row by
    // row; every call starts clean, so the results can be compared.
    std::vector<Bgra> Drawn(int dx, int dy, const TRect& rect, UINT format = Format,
                            bool premultiplied = true)
    {
        effect.SetOffsetX(dx);
        effect.SetOffsetY(dy);
        auto target = MakeLayer(Width, Height, Background);
        effect.GetPainter()->PaintText(target.get(), L"WW", rect, format, 0, premultiplied);
        return Pixels(target.get());
    }

    static bool Inside(const TRect& rect, int x, int y) { return rect.Contains(TPoint(x, y)); }

    static constexpr int Width = 60;
    static constexpr int Height = 40;
    GsTextRadiationEffect effect;
};

TEST_F(EffectDrawing, ShiftedTextMovesByTheOffsetAndNothingOutsideTheRectangleChanges)
{
    const TRect rect(5, 5, 55, 35);
    const std::vector<Bgra> plain = Drawn(0, 0, rect);
    const std::vector<Bgra> shifted = Drawn(1, 1, rect);

    bool textSeen = false;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Bgra pixel = shifted[y * Width + x];
            // Nothing outside the rectangle may change; the first column and row inside it stay
            // background as well, since a shift of (1,1) moves the text off them.
            if (!Inside(rect, x, y) || x == rect.Left || y == rect.Top) {
                ASSERT_EQ(pixel, Background) << x << "," << y;
                continue;
            }
            // Every other inside pixel equals the plain drawing one pixel up and left; for
            // example, shifted (10,10) must equal plain (9,9).
            ASSERT_EQ(pixel, plain[(y - 1) * Width + (x - 1)]) << x << "," << y;
            // Guards against a pass in which neither drawing showed any text.
            textSeen = textSeen || !(pixel == Background);
        }
    }
    EXPECT_TRUE(textSeen);
}

TEST_F(EffectDrawing, WithoutOffsetsItDrawsStraightIntoTheTarget)
{
    // Plain text without clipping reaches past a small rectangle only when drawn directly.
    const TRect small(2, 2, 4, 4);
    const auto changedOutside = [&](const std::vector<Bgra>& pixels) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (!Inside(small, x, y) && !(pixels[y * Width + x] == Background)) return true;
        return false;
    };
    // Unshifted, not premultiplied and with DT_NOCLIP, the text spills past the 2x2 rectangle,
    // which happens only when it is drawn directly.
    EXPECT_TRUE(changedOutside(Drawn(0, 0, small, Format | DT_NOCLIP, false)));
    // With an offset the text takes the other path, which keeps it inside the rectangle even with
    // DT_NOCLIP.
    EXPECT_FALSE(changedOutside(Drawn(1, 1, small, Format | DT_NOCLIP, false)));
}

TEST_F(EffectDrawing, AShiftedDrawingAtAMovedOriginMatchesTheSameDrawingMovedByHand)
{
    const TRect rect(3, 2, 40, 24);
    const TPoint origin(7, 9);
    effect.SetOffsetX(2);   // the pressed state's shift
    effect.SetOffsetY(2);

    // A background that differs everywhere shows where each pixel was taken from.
    auto background = MakeLayer(Width, Height);
    // Each pixel's value depends on x and y (blue x*4, green y*6, red x+y), so a drawing that read
    // or wrote at the wrong place would not match.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            SetPixelAt(background.get(), x, y,
                       Bgra{uint8_t(x * 4), uint8_t(y * 6), uint8_t(x + y), 255});

    TBitmap moved;
    moved.Assign(background.get());
    // Moving the viewport origin by (7,9) places the rectangle (3,2)-(40,24) at (10,11)-(47,33) in
    // device pixels.
    SetViewportOrgEx(moved.GetCanvas()->GetHandle(), origin.X, origin.Y, nullptr);
    effect.GetPainter()->PaintText(&moved, L"WW", rect, Format, 0, true);

    TBitmap byHand;
    byHand.Assign(background.get());
    TRect movedRect = rect;
    movedRect.Offset(origin.X, origin.Y);
    // The same drawing with the rectangle moved by hand and the origin left at zero.
    effect.GetPainter()->PaintText(&byHand, L"WW", movedRect, Format, 0, true);

    // Equal pixels show that the painter honours the target's viewport origin both where it reads
    // the background and where it writes.
    EXPECT_EQ(Pixels(&moved), Pixels(&byHand));
    // Makes sure the drawing changed something, so the equality is not just two untouched copies.
    EXPECT_NE(Pixels(&byHand), Pixels(background.get()));
}

TEST_F(EffectDrawing, CanvasSlotsGiveTheCanvasTheEffectsFontAndMeasureLikeTheGlowPainter)
{
    effect.SetRadius(2);
    effect.SetOffsetX(1);
    effect.SetOffsetY(1);
    auto target = MakeLayer(Width, Height);
    TCanvas* canvas = target->GetCanvas();
    // The canvas starts with a different height, so the check below shows that the painter
    // replaced the font.
    canvas->GetFont()->SetHeight(-9);

    TRect measured(0, 0, 0, 0);
    effect.GetPainter()->CalcTextRect(canvas, L"WW", measured, DT_SINGLELINE);
    // -16 is the height given to the effect's font in the fixture constructor, now found on the
    // canvas.
    EXPECT_EQ(canvas->GetFont()->GetHeight(), -16);

    TRect expected(0, 0, 0, 0);
    effect.GetGlowPainter()->CalcTextRect(canvas, L"WW", expected, DT_SINGLELINE);
    // Measuring through the effect's painter, with radius 2 and offsets (1,1), gives the same
    // rectangle as measuring with the glow painter directly.
    EXPECT_EQ(measured, expected);

    canvas->GetFont()->SetHeight(-9);
    // Painting also puts the effect's font on the canvas, even after the height was set back to
    // -9.
    effect.GetPainter()->PaintText(canvas, "WW", TRect(0, 0, Width, Height), Format, 0, true);
    EXPECT_EQ(canvas->GetFont()->GetHeight(), -16);
}

}  // namespace
