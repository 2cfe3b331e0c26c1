// Label auto-size and the label paint's vertical layout and background.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrintedPixels.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"

namespace {

// What DrawTextW measures for text in font on a screen DC, as the label measures it.
TSize Measured(TFont* font, const std::wstring& text)
{
    WindowDc screen(nullptr);
    ScopedSelect select(screen.Get(), font->GetHandle());
    RECT rect{0, 0, 0, 0};
    DrawTextW(screen.Get(), text.c_str(), int(text.size()), &rect, DT_EXPANDTABS | DT_CALCRECT);
    return TSize(rect.right, rect.bottom);
}

// Each case sets a caption on an auto-sized label and expects its size to equal what Measured
// returns for the listed text, while the position stays at (20, 30).
TEST(TCustomLabelTest, AutoSizesToItsText)
{
    struct Case {
        const char* name;
        std::wstring caption;
        std::wstring measuredAs;
    };
    // In the third case the label is given no text but is expected to take the size of one blank,
    // so it keeps one line's height and a nonzero width.
    const Case cases[] = {
        {"a word", L"Sky-Lane!", L"Sky-Lane!"},
        {"a longer text", L"Status: ready to start", L"Status: ready to start"},
        {"no text measures one blank", L"", L" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = std::make_unique<TLabel>(nullptr);
        label->GetFont()->SetName(L"Arial");
        label->GetFont()->SetHeight(17);
        label->SetBounds(20, 30, 65, 17);
        label->SetCaption(c.caption);
        // Setting "x" first makes the final empty assignment differ from whatever caption the
        // label held before, so the setter sees a real change.
        if (c.caption.empty()) {   // a change to the empty text
            label->SetCaption(L"x");
            label->SetCaption(L"");
        }

        TSize expected = Measured(label->GetFont(), c.measuredAs);
        // A zero expected width would let a label that never grew match the measurement, so the
        // measurement is required to be positive.
        EXPECT_GT(expected.cx, 0);
        // The 65 by 17 given to SetBounds is replaced by the measured size.
        EXPECT_EQ(label->GetBoundsRect(), Bounds(20, 30, expected.cx, expected.cy));
    }
}

TEST(TCustomLabelTest, RightJustifiedLabelKeepsItsRightEdge)
{
    auto label = std::make_unique<TLabel>(nullptr);
    label->SetAlignment(taRightJustify);
    label->SetBounds(100, 10, 65, 17);   // right edge at 165

    label->SetCaption(L"Right");

    // A right-justified label grows or shrinks to the left: if "Right" measured 40 wide, the left
    // edge would move to 125 so that 125 + 40 is still 165.
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), 165);
    EXPECT_EQ(label->GetWidth(), Measured(label->GetFont(), L"Right").cx);
}

TEST(TCustomLabelTest, WithoutAutoSizeTheBoundsStay)
{
    auto label = std::make_unique<TLabel>(nullptr);
    // With auto-size off, neither a caption far wider than the box nor a taller font may change
    // the bounds.
    label->SetAutoSize(false);
    label->SetBounds(1, 2, 65, 17);

    label->SetCaption(L"A caption far wider than sixty-five pixels");
    label->GetFont()->SetHeight(30);

    EXPECT_EQ(label->GetBoundsRect(), Bounds(1, 2, 65, 17));
}

// The rows of the label's area that hold text pixels (the text is black on white).
struct Rows {
    // Both stay -1 when no row of the area holds a dark pixel.
    int first = -1;
    int last = -1;
};

// Goes row by row from top to bottom and counts a row as text when any pixel's green channel is
// below 128. One channel is enough because the text is black and the background white.
Rows TextRows(const PrintedPixels& pixels, const TRect& area)
{
    Rows rows;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (GetGValue(pixels.At(x, y)) < 128) {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
                // One dark pixel decides the row, so the rest of that row is skipped.
                break;
            }
    return rows;
}

TEST(TCustomLabelTest, LayoutPlacesTheTextByAMeasuringPass)
{
    struct Case {
        const char* name;
        TTextLayout layout;
    };
    const Case cases[] = {{"top", tlTop}, {"center", tlCenter}, {"bottom", tlBottom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 100);
        // The form owns the label and deletes it with itself. Auto-size is off so the
        // 60-pixel-high box has spare height for the layout to place the line in.
        auto* label = new TLabel(form.get());
        label->SetAutoSize(false);
        label->SetBounds(10, 10, 150, 60);
        label->SetColor(clWhite);
        label->GetFont()->SetColor(clBlack);
        label->GetFont()->SetHeight(20);
        label->SetLayout(c.layout);
        label->SetCaption(L"HHHH");
        label->SetParent(form.get());
        int lineHeight = Measured(label->GetFont(), L"HHHH").cy;
        int spare = 60 - lineHeight;
        int lineTop = 10 + (c.layout == tlTop ? 0 : c.layout == tlCenter ? spare / 2 : spare);

        PrintedPixels pixels(form.get());
        Rows rows = TextRows(pixels, label->GetBoundsRect());

        ASSERT_GE(rows.first, 0);   // some text was drawn
        // Glyphs need not fill the whole line height, so only the bounds of the dark rows are
        // checked, not their exact rows.
        EXPECT_GE(rows.first, lineTop);
        EXPECT_LT(rows.last, lineTop + lineHeight);
    }
}

TEST(TCustomLabelTest, ATransparentLabelLeavesTheBackgroundAlone)
{
    // The same label is built once opaque and once transparent, on a form and with a label colour
    // that differ.
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 100, 50);
        form->SetColor(0x00FF00);
        auto* label = new TLabel(form.get());
        label->SetColor(0xFF0000);
        label->SetTransparent(transparent);
        label->SetCaption(L"i");
        label->SetParent(form.get());

        PrintedPixels pixels(form.get());
        // the label's bottom-right pixel lies beside its one narrow glyph
        COLORREF corner = pixels.At(label->GetWidth() - 1, label->GetHeight() - 1);

        // An opaque label paints its own colour over its whole rectangle; a transparent one lets
        // the form colour through beside the glyph.
        EXPECT_EQ(corner, transparent ? COLORREF(0x00FF00) : COLORREF(0xFF0000));
    }
}

}  // namespace
