// Tests of the widget text control: draw flags, text rectangle, setters and text placement.
#include "gui/controls/WdgCustomControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CountingOwner.h"
#include "gui/Painter/TextPainter.h"
#include "vcl/TBitmap.h"

namespace {

// Records what the text control asks of it; measures every text as measuredHeight high.
class SpyPainter : public TTextPainter {
public:
    using TTextPainter::CalcTextRect;
    using TTextPainter::PaintText;

    struct Measure {
        TCanvas* canvas;
        TRect rect;
        UINT format;
    };
    // Besides the call arguments, records the canvas font colour at the moment of painting, so
    // tests can see what colour DrawText put on the canvas.
    struct Paint {
        TBitmap* bitmap;
        std::wstring text;
        TRect rect;
        UINT format;
        int replace;
        bool premultiplied;
        TColor fontColor;
    };

    // CalcTextRect reports every text as this many pixels high, setting rect.Bottom to rect.Top
    // plus this value and returning it.
    int measuredHeight = 0;
    std::vector<Measure> measures;
    std::vector<Paint> paints;

    int CalcTextRect(TCanvas* canvas, const wchar_t*, TRect& rect, UINT format) override
    {
        measures.push_back({canvas, rect, format});
        rect.Bottom = rect.Top + measuredHeight;
        return measuredHeight;
    }
    void PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override
    {
        paints.push_back({bitmap, text, rect, format, replace, premultiplied,
                          bitmap->GetCanvas()->GetFont()->GetColor()});
    }
};

// Hands out the same painter for every state and logs each state it was asked for.
class TextWidget : public gs::WdgCustomControl {
public:
    explicit TextWidget(TTextPainter* painter) : m_painter(painter) {}

    std::vector<int32_t> statesAsked;

    TTextPainter* GetTextPainter(int32_t state) override
    {
        statesAsked.push_back(state);
        return m_painter;
    }

private:
    TTextPainter* m_painter;
};

class WdgCustomControlTest : public ::testing::Test {
protected:
    // The owner counts repaint requests, which the setter test expects to stay at zero.
    void SetUp() override { widget.Owner = &owner; }

    CountingOwner owner;
    SpyPainter painter;
    TextWidget widget{&painter};
};

TEST_F(WdgCustomControlTest, StartsCentredSingleLineWithoutMargins)
{
    EXPECT_FALSE(widget.WordWrap);
    EXPECT_EQ(widget.Alignment, taCenter);
    EXPECT_EQ(widget.Layout, tlCenter);
    ASSERT_NE(widget.GetTextMargins(), nullptr);
    EXPECT_TRUE(widget.GetTextMargins()->OnChange.IsEmpty());
    EXPECT_EQ(widget.GetDrawFlags(), UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
}

TEST_F(WdgCustomControlTest, DrawFlagsFollowAlignmentLayoutAndWrap)
{
    struct Case {
        TAlignment alignment;
        TTextLayout layout;
        bool wordWrap;
        UINT flags;
    };
    // Each case sets all three inputs, so the state left by earlier cases on the shared widget
    // does not matter; for example 0x1A is DT_RIGHT, DT_BOTTOM and DT_WORDBREAK, with no
    // DT_VCENTER or DT_SINGLELINE once wrapping is on.
    const Case cases[] = {
        {taLeftJustify, tlTop, false, 0x24},    // single line is always centred vertically
        {taCenter, tlCenter, false, 0x25},
        {taRightJustify, tlBottom, true, 0x1A},
        {taRightJustify, tlTop, false, 0x26},
        {taLeftJustify, tlBottom, false, 0x2C},   // both DT_BOTTOM and DT_VCENTER
        {taCenter, tlCenter, true, 0x15},
        {taLeftJustify, tlTop, true, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.alignment) << "/" << int(c.layout) << "/"
                                        << c.wordWrap);
        widget.SetAlignment(c.alignment);
        widget.SetLayout(c.layout);
        widget.WordWrap = c.wordWrap;
        EXPECT_EQ(widget.GetDrawFlags(), c.flags);
    }
}

TEST_F(WdgCustomControlTest, TextRectIsTheWidgetInsetByTheMargins)
{
    // The text rectangle is in the widget's own coordinates, so only width and height count.
    widget.SetBounds(7, 9, 100, 50);   // the place in the parent does not matter
    EXPECT_EQ(widget.GetTextRect(), TRect(0, 0, 100, 50));

    gs::GsTextMargins margins;
    margins.SetLeft(3);
    margins.SetTop(4);
    margins.SetRight(5);
    margins.SetBottom(6);
    widget.SetTextMargins(&margins);
    // The right edge is 100 minus 5 and the bottom is 50 minus 6.
    EXPECT_EQ(widget.GetTextRect(), TRect(3, 4, 95, 44));
}

TEST_F(WdgCustomControlTest, SettersStoreWithoutARepaintAndMarginsAreCopied)
{
    gs::GsTextMargins margins;
    margins.SetLeft(1);
    margins.SetTop(2);
    margins.SetRight(3);
    margins.SetBottom(4);

    widget.SetAlignment(taRightJustify);
    widget.SetLayout(tlBottom);
    widget.SetTextMargins(&margins);
    // Changing the source afterwards must not reach the widget.
    margins.SetLeft(50);   // the widget holds its own copy

    EXPECT_EQ(widget.Alignment, taRightJustify);
    EXPECT_EQ(widget.Layout, tlBottom);
    gs::GsTextMargins* own = widget.GetTextMargins();
    EXPECT_NE(own, &margins);
    EXPECT_EQ(own->GetLeft(), 1);
    EXPECT_EQ(own->GetTop(), 2);
    EXPECT_EQ(own->GetRight(), 3);
    EXPECT_EQ(own->GetBottom(), 4);
    EXPECT_EQ(owner.invalidations, 0);
}

TEST_F(WdgCustomControlTest, WrappedTextIsPlacedVerticallyByItsMeasuredHeight)
{
    struct Case {
        const char* name;
        bool wordWrap;
        TTextLayout layout;
        int measuredHeight;
        bool measured;
        int top;
    };
    // The text rectangle is (2, 5, 98, 105): 100 pixels high.
    const Case cases[] = {
        {"centred", true, tlCenter, 45, true, 5 + 27},
        {"at the bottom", true, tlBottom, 45, true, 5 + 55},
        {"at the top: not measured", true, tlTop, 45, false, 5},
        {"single line: not measured", false, tlBottom, 45, false, 5},
        {"as tall as the rectangle", true, tlBottom, 100, true, 5},
        {"taller than the rectangle", true, tlCenter, 130, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new widget, but the painter is shared, so its measured height and logs
        // are reset below.
        TextWidget subject(&painter);
        subject.SetBounds(0, 0, 100, 110);
        subject.GetTextMargins()->SetLeft(2);
        subject.GetTextMargins()->SetRight(2);
        subject.GetTextMargins()->SetTop(5);
        subject.GetTextMargins()->SetBottom(5);
        subject.WordWrap = c.wordWrap;
        subject.SetLayout(c.layout);
        subject.Text = L"some words";
        painter.measuredHeight = c.measuredHeight;
        painter.measures.clear();
        painter.paints.clear();
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(100, 110);

        // State 2 must reach GetTextPainter exactly once, as the statesAsked check below shows.
        subject.DrawText(&bitmap, 2);

        const UINT flags = subject.GetDrawFlags();
        if (c.measured) {
            ASSERT_EQ(painter.measures.size(), 1u);
            EXPECT_EQ(painter.measures[0].canvas, bitmap.GetCanvas());
            EXPECT_EQ(painter.measures[0].rect, TRect(2, 5, 98, 105));
            EXPECT_EQ(painter.measures[0].format, flags);
        } else {
            EXPECT_TRUE(painter.measures.empty());
        }
        ASSERT_EQ(painter.paints.size(), 1u);
        const SpyPainter::Paint& paint = painter.paints[0];
        EXPECT_EQ(paint.bitmap, &bitmap);
        EXPECT_EQ(paint.text, L"some words");
        EXPECT_EQ(paint.rect, TRect(2, c.top, 98, 105));   // the bottom stays
        EXPECT_EQ(paint.format, flags);
        // DrawText paints with replace 0 and premultiplied true.
        EXPECT_EQ(paint.replace, 0);
        EXPECT_TRUE(paint.premultiplied);
        EXPECT_EQ(subject.statesAsked, std::vector<int32_t>{2});
    }
}

TEST_F(WdgCustomControlTest, DisabledTextStartsGreyAndEnabledTextKeepsTheCanvasColour)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        TextWidget subject(&painter);
        subject.SetBounds(0, 0, 40, 20);
        subject.Text = L"x";
        subject.Enabled = enabled;
        painter.paints.clear();
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(40, 20);
        // Red is set on the canvas before drawing: an enabled widget must paint with it, while a
        // disabled one must switch the font to clGrayText first.
        bitmap.GetCanvas()->GetFont()->SetColor(clRed);

        subject.DrawText(&bitmap, 0);

        ASSERT_EQ(painter.paints.size(), 1u);
        EXPECT_EQ(painter.paints[0].fontColor, enabled ? clRed : clGrayText);
    }
}

}  // namespace
