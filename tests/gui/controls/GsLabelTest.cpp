// Tests of the glow label: its glow settings, measuring, layout and the two ways it draws
// into bitmaps, against the label's own paint.
#include "gui/controls/GsLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../vcl/PrintedPixels.h"
#include "../Painter/LayerFixture.h"
#include "vcl/Exception.h"
#include "vcl/TForm.h"

namespace {

using namespace layers;

// Counts the auto-size steps that the glow settings ask for.
class CountingLabel : public gs::GsLabel {
public:
    CountingLabel() : gs::GsLabel(nullptr) {}
    // Calls made while the GsLabel base is being constructed reach the base AdjustBounds, not the
    // override below, so a new label starts at 0.
    int adjusts = 0;

protected:
    void AdjustBounds() override
    {
        ++adjusts;
        // Forwards after counting, so the label still resizes exactly as an uncounted one would.
        gs::GsLabel::AdjustBounds();
    }
};

void UseArial(gs::GsLabel& label, int height)
{
    // A fixed face and height make the measured sizes independent of the default font.
    label.GetFont()->SetName(L"Arial");
    label.GetFont()->SetHeight(height);
}

// The text's plain size in the label's font on a screen DC, as the label measures it.
TSize PlainSize(gs::GsLabel& label, const std::wstring& text)
{
    WindowDc screen(nullptr);
    ScopedSelect select(screen.Get(), label.GetFont()->GetHandle());
    RECT rect{0, 0, 0, 0};
    // With DT_CALCRECT, DrawTextW draws nothing. Starting from an empty rectangle it only extends
    // right and bottom to the text's extent, so those two values are the width and height.
    DrawTextW(screen.Get(), text.c_str(), -1, &rect, DT_EXPANDTABS | DT_CALCRECT);
    return TSize(rect.right, rect.bottom);
}

// A label of a fixed size with a caption, in black Arial on white.
std::unique_ptr<gs::GsLabel> FixedLabel(TComponent* owner, const TRect& bounds,
                                        const std::wstring& caption)
{
    auto label = std::make_unique<gs::GsLabel>(owner);
    UseArial(*label, 16);
    // Auto-size is switched off before the bounds are set. A new label auto-sizes by default, as
    // the defaults test shows, and would otherwise refit to its caption.
    label->SetAutoSize(false);
    label->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    label->SetColor(clWhite);
    label->GetFont()->SetColor(clBlack);
    label->SetCaption(caption);
    return label;
}

std::unique_ptr<TBitmap> Rendered(gs::GsLabel& label)
{
    auto bitmap = std::make_unique<TBitmap>();
    // 32-bit so that PixelAt can read it as Bgra. The size is left to RenderTo, which the tests
    // show gives it the label's width and height.
    bitmap->SetPixelFormat(pf32bit);
    label.RenderTo(bitmap.get());
    return bitmap;
}

// The colour bytes of a 32-bit bitmap's area, row by row.
std::vector<COLORREF> Colours(TBitmap* bitmap, const TRect& area)
{
    std::vector<COLORREF> colours;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            const Bgra p = PixelAt(bitmap, x, y);
            // The alpha byte is dropped, so a rendered bitmap and printed pixels are compared on
            // colour alone.
            colours.push_back(RGB(p.r, p.g, p.b));
        }
    return colours;
}

std::vector<COLORREF> Colours(const PrintedPixels& printed, const TRect& area)
{
    std::vector<COLORREF> colours;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) colours.push_back(printed.At(x, y));
    return colours;
}

// How many pixels of two equally long runs differ.
int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    // Runs of different lengths count as wholly different, so a size mismatch can never pass as
    // zero.
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

int CountNot(const std::vector<COLORREF>& colours, COLORREF background)
{
    return int(std::count_if(colours.begin(), colours.end(),
                             [&](COLORREF c) { return c != background; }));
}

// The lowest colour byte of any pixel: how dark the darkest pixel is.
int Darkest(const std::vector<COLORREF>& colours)
{
    // Starts at 255, so an empty run reports the lightest possible value.
    int darkest = 255;
    for (COLORREF c : colours)
        darkest = std::min({darkest, int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))});
    return darkest;
}

TEST(GsLabelTest, ANewLabelHasABlackGlowOfRadiusThreeBelowAndRightOfItsText)
{
    gs::GsLabel label(nullptr);
    gs::GsRadiation* radiation = label.GetRadiation();
    EXPECT_EQ(radiation->GetOpacity(), 192);
    EXPECT_EQ(radiation->GetRadius(), 3u);
    EXPECT_EQ(radiation->GetSpread(), 0);
    EXPECT_EQ(radiation->GetColor(), TColor(0));
    EXPECT_EQ(radiation->GetX(), 1);
    EXPECT_EQ(radiation->GetY(), 1);
    EXPECT_EQ(label.AlphaValue, 255);
    EXPECT_TRUE(label.GetAutoSize());
}

TEST(GsLabelTest, AutoSizeTakesTheTextWithTheGlowsMargin)
{
    gs::GsLabel label(nullptr);
    UseArial(label, 17);
    // The 65 by 17 size set here is replaced by the caption's size plus the margin; only the
    // position 20, 30 survives.
    label.SetBounds(20, 30, 65, 17);
    label.SetCaption(L"Sky-Lane!");
    const TSize plain = PlainSize(label, L"Sky-Lane!");
    ASSERT_GT(plain.cx, 0);
    // twice the radius, and the offset once
    EXPECT_EQ(label.GetBoundsRect(), Bounds(20, 30, plain.cx + 7, plain.cy + 7));

    // With radius 5 the margin is 10, plus X 0 for the width and Y 1 for the height, giving 10 and
    // 11.
    label.GetRadiation()->SetRadius(5);
    label.GetRadiation()->SetX(0);
    EXPECT_EQ(label.GetBoundsRect(), Bounds(20, 30, plain.cx + 10, plain.cy + 11));
}

TEST(GsLabelTest, GlowSettersRefitTheLabelOnlyOnANewValueAndNotWhileReading)
{
    using Setter = std::function<void(gs::GsRadiation*, bool fresh)>;
    struct Case {
        const char* name;
        Setter set;
        std::function<bool(gs::GsRadiation*)> holdsFresh;
    };
    // Each setter's false value equals the default checked in the defaults test, so setting it
    // must not refit. The true value is new and must refit once.
    const Case cases[] = {
        {"Opacity", [](gs::GsRadiation* r, bool f) { r->SetOpacity(f ? 50 : 192); },
         [](gs::GsRadiation* r) { return r->GetOpacity() == 50; }},
        {"Radius", [](gs::GsRadiation* r, bool f) { r->SetRadius(f ? 6 : 3); },
         [](gs::GsRadiation* r) { return r->GetRadius() == 6; }},
        {"Spread", [](gs::GsRadiation* r, bool f) { r->SetSpread(f ? 9 : 0); },
         [](gs::GsRadiation* r) { return r->GetSpread() == 9; }},
        {"Color", [](gs::GsRadiation* r, bool f) { r->SetColor(f ? TColor(0xFF) : TColor(0)); },
         [](gs::GsRadiation* r) { return r->GetColor() == TColor(0xFF); }},
        {"X", [](gs::GsRadiation* r, bool f) { r->SetX(f ? -2 : 1); },
         [](gs::GsRadiation* r) { return r->GetX() == -2; }},
        {"Y", [](gs::GsRadiation* r, bool f) { r->SetY(f ? 4 : 1); },
         [](gs::GsRadiation* r) { return r->GetY() == 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingLabel label;
        gs::GsRadiation* radiation = label.GetRadiation();

        c.set(radiation, false);   // the value it holds
        EXPECT_EQ(label.adjusts, 0);
        c.set(radiation, true);
        EXPECT_EQ(label.adjusts, 1);
        EXPECT_TRUE(c.holdsFresh(radiation));

        CountingLabel reading;
        // With csReading in the component state, a new value is still stored but no refit happens.
        reading.SetComponentState(TComponentState{csReading});
        c.set(reading.GetRadiation(), true);
        EXPECT_EQ(reading.adjusts, 0);
        EXPECT_TRUE(c.holdsFresh(reading.GetRadiation()));
    }
}

TEST(GsLabelTest, SettingRadiationCopiesTheSixValuesAndRefitsOnce)
{
    gs::GsLabel source(nullptr);
    gs::GsRadiation* from = source.GetRadiation();
    from->SetOpacity(77);
    from->SetRadius(5);
    from->SetSpread(128);
    from->SetColor(TColor(0x123456));
    from->SetX(-3);
    from->SetY(2);

    CountingLabel label;
    gs::GsRadiation* own = label.GetRadiation();
    // One refit for the whole copy, not one per value, although all six differ from the defaults.
    label.SetRadiation(from);

    EXPECT_EQ(label.GetRadiation(), own);   // copied into, never replaced
    EXPECT_EQ(own->GetOpacity(), 77);
    EXPECT_EQ(own->GetRadius(), 5u);
    EXPECT_EQ(own->GetSpread(), 128);
    EXPECT_EQ(own->GetColor(), TColor(0x123456));
    EXPECT_EQ(own->GetX(), -3);
    EXPECT_EQ(own->GetY(), 2);
    EXPECT_EQ(label.adjusts, 1);

    label.SetRadiation(from);   // nothing new: it still refits once
    EXPECT_EQ(label.adjusts, 2);
    EXPECT_EQ(from->GetOpacity(), 77);
}

TEST(GsLabelTest, RadiationIsAssignedOnlyFromAndToAnotherRadiation)
{
    gs::GsLabel label(nullptr);
    TBrush brush;
    // A null source and a brush in either direction each throw EConvertError. The failed calls
    // leave the radius at its default of 3.
    EXPECT_THROW(label.SetRadiation(nullptr), EConvertError);
    EXPECT_THROW(label.GetRadiation()->Assign(&brush), EConvertError);
    EXPECT_THROW(brush.Assign(label.GetRadiation()), EConvertError);
    EXPECT_EQ(label.GetRadiation()->GetRadius(), 3u);
}

TEST(GsLabelTest, DrawFlagsFollowAlignmentWordWrapAndEllipsis)
{
    struct Case {
        const char* name;
        TAlignment alignment;
        bool wordWrap;
        TEllipsisPosition ellipsis;
        int flags;
    };
    // DT_EXPANDTABS is in every case. Alignment adds DT_RIGHT or DT_CENTER, and left adds nothing.
    // Word wrap adds DT_WORDBREAK, and each ellipsis position adds its own DT_ flag.
    const Case cases[] = {
        {"plain", taLeftJustify, false, epNone, DT_EXPANDTABS},
        {"right", taRightJustify, false, epNone, DT_EXPANDTABS | DT_RIGHT},
        {"centred, wrapping", taCenter, true, epNone, DT_EXPANDTABS | DT_CENTER | DT_WORDBREAK},
        {"path ellipsis", taLeftJustify, false, epPathEllipsis,
         DT_EXPANDTABS | DT_PATH_ELLIPSIS},
        {"end ellipsis", taCenter, false, epEndEllipsis,
         DT_EXPANDTABS | DT_CENTER | DT_END_ELLIPSIS},
        {"word ellipsis", taRightJustify, true, epWordEllipsis,
         DT_EXPANDTABS | DT_RIGHT | DT_WORDBREAK | DT_WORD_ELLIPSIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gs::GsLabel label(nullptr);
        label.SetAlignment(c.alignment);
        label.SetWordWrap(c.wordWrap);
        label.SetEllipsisPosition(c.ellipsis);
        EXPECT_EQ(label.GetDrawFlags(), c.flags);
    }
}

TEST(GsLabelTest, LayoutMovesTheTextRectangleDownByTheSpareHeight)
{
    auto bitmap = MakeLayer(1, 1);
    TCanvas* canvas = bitmap->GetCanvas();
    auto probe = FixedLabel(nullptr, Bounds(0, 0, 100, 30), L"Layout");
    TRect measured(0, 0, 100, 30);
    probe->MeasureText(canvas, measured, DT_EXPANDTABS);
    // The glow's margin is 7 in height; a plain line of 9 makes 16.
    probe->GetFont()->SetHeight(probe->GetFont()->GetHeight() - (measured.Height() - 16));
    measured = TRect(0, 0, 100, 30);
    probe->MeasureText(canvas, measured, DT_EXPANDTABS);
    ASSERT_EQ(measured.Height(), 16);

    struct Case {
        const char* name;
        TTextLayout layout;
        TRect bounds;   // the label's bounds; the rectangle laid out is the same
        // The expected top after layout. The spare height is the bounds' height minus 16; bottom
        // adds it whole to the bounds' top and centre adds half. For 30 high that is 14 and 7, and
        // in the placed case 40 + 7 = 47.
        int top;
    };
    const Case cases[] = {
        {"top", tlTop, {0, 0, 100, 30}, 0},
        {"centre", tlCenter, {0, 0, 100, 30}, 7},
        {"bottom", tlBottom, {0, 0, 100, 30}, 14},
        {"centre, placed in a parent", tlCenter, {20, 40, 120, 70}, 47},
        {"centre, lower than the text", tlCenter, {0, 0, 100, 11}, -2},   // -5 / 2 toward 0
        {"bottom, lower than the text", tlBottom, {0, 0, 100, 11}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = FixedLabel(nullptr, c.bounds, L"Layout");
        // Takes the probe's tuned font, so every case measures the same 16.
        label->GetFont()->Assign(probe->GetFont());
        label->SetLayout(c.layout);
        TRect rect = c.bounds;
        label->ApplyLayout(canvas, rect, label->GetDrawFlags());
        // Only the vertical position moves. Left and right stay, and the height stays the bounds'
        // height even when the top goes negative.
        EXPECT_EQ(rect, TRect(c.bounds.Left, c.top, c.bounds.Right, c.top + c.bounds.Height()));
    }
}

TEST(GsLabelTest, RenderToDrawsWhatTheLabelsOwnPaintDraws)
{
    struct Case {
        const char* name;
        TTextLayout layout;
        TEllipsisPosition ellipsis;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {"top", tlTop, epNone, L"Glow"},
        {"centre", tlCenter, epNone, L"Glow"},
        {"bottom", tlBottom, epNone, L"Glow"},
        {"end ellipsis", tlCenter, epEndEllipsis, L"A caption far too wide for the label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 100);
        form->SetColor(clWhite);
        // release() gives up the unique_ptr's hold, leaving the form passed as owner as the
        // label's only owner.
        auto* label = FixedLabel(form.get(), Bounds(30, 20, 120, 50), c.caption).release();
        label->SetLayout(c.layout);
        label->SetEllipsisPosition(c.ellipsis);
        label->SetParent(form.get());

        PrintedPixels printed(form.get());
        auto rendered = Rendered(*label);

        ASSERT_EQ(rendered->GetWidth(), 120);
        ASSERT_EQ(rendered->GetHeight(), 50);
        const std::vector<COLORREF> own = Colours(rendered.get(), TRect(0, 0, 120, 50));
        // The render must hold some non-white pixel, so that an empty drawing cannot match a blank
        // form. It must also equal the form's printed pixels over the label's bounds pixel for
        // pixel.
        EXPECT_GT(CountNot(own, RGB(255, 255, 255)), 0);
        EXPECT_EQ(Differing(own, Colours(printed, label->GetBoundsRect())), 0);
    }
}

TEST(GsLabelTest, TheEllipsisReachesTheDrawing)
{
    auto label = FixedLabel(nullptr, Bounds(0, 0, 120, 30), L"A caption far too wide for it");
    auto clipped = Rendered(*label);
    label->SetEllipsisPosition(epEndEllipsis);
    auto ellipsis = Rendered(*label);
    // The same caption with and without the end ellipsis must differ in at least one pixel.
    EXPECT_GT(Differing(Colours(clipped.get(), TRect(0, 0, 120, 30)),
                        Colours(ellipsis.get(), TRect(0, 0, 120, 30))),
              0);
}

TEST(GsLabelTest, ADisabledLabelDrawsGreyTextWithoutGlow)
{
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    const int greyDarkest =
        std::min({int(GetRValue(grey)), int(GetGValue(grey)), int(GetBValue(grey))});
    ASSERT_GT(greyDarkest, 0);   // the black glow must be darker than the grey text

    // White text on white: whatever is dark is the glow.
    auto label = FixedLabel(nullptr, Bounds(0, 0, 120, 30), L"Disabled");
    label->GetFont()->SetColor(clWhite);
    const TRect all(0, 0, 120, 30);
    auto enabled = Rendered(*label);
    label->SetEnabled(false);
    auto disabled = Rendered(*label);

    // Enabled, the black glow makes some pixel darker than the grey's darkest byte. Disabled, the
    // darkest pixel equals that byte exactly, so no glow darker than the grey text is drawn.
    EXPECT_LT(Darkest(Colours(enabled.get(), all)), greyDarkest);
    const std::vector<COLORREF> greyText = Colours(disabled.get(), all);
    EXPECT_GT(CountNot(greyText, RGB(255, 255, 255)), 0);
    EXPECT_EQ(Darkest(greyText), greyDarkest);
}

TEST(GsLabelTest, TheGlowTakesTheColourOfItsSettings)
{
    auto label = FixedLabel(nullptr, Bounds(0, 0, 120, 30), L"Red glow");
    label->GetFont()->SetColor(clWhite);
    label->GetRadiation()->SetColor(TColor(0x0000FF));   // red
    auto bitmap = Rendered(*label);
    const std::vector<COLORREF> colours = Colours(bitmap.get(), TRect(0, 0, 120, 30));

    bool reddish = false;
    for (COLORREF c : colours) {
        EXPECT_EQ(GetGValue(c), GetBValue(c));   // white blended with red only
        // A pixel counts as reddish when red is full and green is below 200, which means the glow
        // visibly tints the white.
        reddish = reddish || (GetRValue(c) == 255 && GetGValue(c) < 200);
    }
    EXPECT_TRUE(reddish);
}

TEST(GsLabelTest, DrawOnLayerDrawsAtTheLabelsPlaceWhatRenderToDraws)
{
    struct Case {
        const char* name;
        TTextLayout layout;
        TPoint origin;   // where a composer put the parent's corner on the layer
    };
    const Case cases[] = {
        {"top", tlTop, {0, 0}},
        {"centre", tlCenter, {0, 0}},
        {"bottom, parent moved", tlBottom, {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = FixedLabel(nullptr, Bounds(20, 40, 100, 30), L"Layer");
        label->SetLayout(c.layout);
        auto alone = Rendered(*label);

        auto layer = MakeLayer(200, 100, Pattern);
        // The draw must honour the DC's viewport origin: the check expects the label at its bounds
        // shifted by that origin. The origin is set back to 0, 0 before the pixels are compared.
        SetViewportOrgEx(layer->GetCanvas()->GetHandle(), c.origin.X, c.origin.Y, nullptr);
        label->DrawOnLayer(layer.get(), true);
        SetViewportOrgEx(layer->GetCanvas()->GetHandle(), 0, 0, nullptr);

        const TRect place = Bounds(20 + c.origin.X, 40 + c.origin.Y, 100, 30);
        EXPECT_EQ(
            Differing(Colours(layer.get(), place), Colours(alone.get(), TRect(0, 0, 100, 30))),
            0);
        // Every pixel outside the label's place must still hold the fill Pattern, so the draw may
        // not spill past its bounds.
        int touchedOutside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (!place.Contains(TPoint(x, y)) && !(PixelAt(layer.get(), x, y) == Pattern))
                    ++touchedOutside;
        EXPECT_EQ(touchedOutside, 0);
    }
}

TEST(GsLabelTest, AnEmptyCaptionIsFilledByRenderToAndNotDrawnOnALayer)
{
    auto label = FixedLabel(nullptr, Bounds(20, 40, 100, 30), L"");
    label->SetColor(TColor(0x00FF00));
    label->SetLayout(tlCenter);

    auto bitmap = Rendered(*label);
    ASSERT_EQ(bitmap->GetWidth(), 100);
    ASSERT_EQ(bitmap->GetHeight(), 30);
    // RenderTo fills all 100 by 30 pixels with the label's green colour. On a layer, the same
    // empty caption leaves every pixel at Pattern.
    EXPECT_EQ(CountNot(Colours(bitmap.get(), TRect(0, 0, 100, 30)), RGB(0, 255, 0)), 0);

    auto layer = MakeLayer(200, 100, Pattern);
    label->DrawOnLayer(layer.get(), false);
    for (const Bgra& p : Pixels(layer.get())) ASSERT_EQ(p, Pattern);
}

TEST(GsLabelTest, AlphaValueDoesNotChangeTheDrawing)
{
    auto label = FixedLabel(nullptr, Bounds(0, 0, 80, 30), L"Alpha");
    auto opaque = Rendered(*label);
    label->AlphaValue = 0;
    auto faded = Rendered(*label);
    // AlphaValue 0 and the default 255 give identical pixels, alpha bytes included.
    EXPECT_TRUE(Pixels(opaque.get()) == Pixels(faded.get()));   // alpha bytes included
}

}  // namespace
