/*
 * Tests for TFont and TBrush. They cover the default attributes, the conversion between point size
 * and pixel height through the pixels per inch, change notification through OnChange, Assign, and
 * the GDI handles, which are read back with GetObjectW. ChangeCounter is hooked into OnChange to
 * count the notifications and keep the last sender.
 */
#include "vcl/TFont.h"

#include <gtest/gtest.h>

#include "vcl/Exception.h"
#include "vcl/TBrush.h"

namespace {

// Bound to OnChange through TNotifyEvent; records how many notifications arrived and which object
// sent the last one.
struct ChangeCounter : TObject {
    int count = 0;
    TObject* lastSender = nullptr;
    void Changed(TObject* sender) { ++count; lastSender = sender; }
};

// Reads the LOGFONTW that GDI holds for the handle, so the tests check what GDI received rather
// than the font's own getters.
LOGFONTW Described(HFONT font)
{
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}

}  // namespace

TEST(TFontTest, StartsAsTahomaEightPointsInTheWindowTextColour)
{
    TFont font;
    EXPECT_EQ(font.GetName(), L"Tahoma");
    // The height is stored negative, which asks GDI for the character height without internal
    // leading. At 96 pixels per inch, 8 points gives -MulDiv(8, 96, 72) = -11.
    EXPECT_EQ(font.GetHeight(), -MulDiv(8, font.GetPixelsPerInch(), 72));
    EXPECT_EQ(font.GetSize(), 8);
    EXPECT_EQ(font.GetColor(), clWindowText);
    EXPECT_EQ(font.GetCharset(), DEFAULT_CHARSET);
    EXPECT_TRUE(font.GetStyle().Empty());
}

TEST(TFontTest, SizeAndHeightAreTwoViewsOfOneValue)
{
    TFont font;
    font.SetSize(12);
    EXPECT_EQ(font.GetHeight(), -MulDiv(12, font.GetPixelsPerInch(), 72));
    font.SetHeight(-24);
    // At 96 pixels per inch, a height of -24 gives MulDiv(24, 72, 96) = 18 points.
    EXPECT_EQ(font.GetSize(), MulDiv(24, 72, font.GetPixelsPerInch()));
}

TEST(TFontTest, SettersReportOnlyRealChanges)
{
    TFont font;
    ChangeCounter counter;
    font.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
    font.SetColor(clRed);
    font.SetColor(clRed);
    font.SetName(L"Arial");
    font.SetName(L"Arial");
    font.SetStyle(TFontStyles{fsBold});
    font.SetHeight(font.GetHeight());
    font.SetQuality(fqAntialiased);
    // Four reports from seven calls: the colour, the name, the style and the quality. The repeated
    // colour, the repeated name and the height set to its own value change nothing.
    EXPECT_EQ(counter.count, 4);
    EXPECT_EQ(counter.lastSender, &font);
}

TEST(TFontTest, AssignCopiesEveryAttributeAndReportsOnce)
{
    TFont source;
    source.SetName(L"Arial");
    source.SetHeight(-20);
    source.SetColor(clBlue);
    source.SetStyle(TFontStyles{fsItalic, fsUnderline});
    source.SetCharset(ANSI_CHARSET);
    source.SetPitch(fpFixed);
    source.SetQuality(fqNonAntialiased);
    TFont target;
    ChangeCounter counter;
    target.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
    target.Assign(&source);
    // Seven attributes are copied but only one notification is sent, and the source's OnChange
    // handler is not copied.
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(target.GetName(), L"Arial");
    EXPECT_EQ(target.GetHeight(), -20);
    EXPECT_EQ(target.GetColor(), clBlue);
    EXPECT_EQ(target.GetStyle(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(target.GetCharset(), ANSI_CHARSET);
    EXPECT_EQ(target.GetPitch(), fpFixed);
    EXPECT_EQ(target.GetQuality(), fqNonAntialiased);
    EXPECT_TRUE(source.OnChange.IsEmpty());

    TBrush brush;
    // A brush is no font, so Assign raises EConvertError.
    EXPECT_THROW(target.Assign(&brush), EConvertError);
}

TEST(TFontTest, TheHandleFollowsTheAttributesAndIsKeptWhileNothingChanges)
{
    TFont font;
    font.SetName(L"Arial");
    font.SetHeight(-17);
    font.SetStyle(TFontStyles{fsBold, fsStrikeOut});
    font.SetQuality(fqAntialiased);
    HFONT first = font.GetHandle();
    ASSERT_NE(first, nullptr);
    // While no attribute changes, the same handle is returned again.
    EXPECT_EQ(font.GetHandle(), first);
    LOGFONTW lf = Described(first);
    EXPECT_STREQ(lf.lfFaceName, L"Arial");
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfStrikeOut);
    EXPECT_FALSE(lf.lfItalic);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);

    font.SetColor(clRed);   // the colour is no part of the GDI font, but any change remakes it
    font.SetHeight(-30);
    // After the changes the handle is rebuilt and carries the new height.
    EXPECT_EQ(Described(font.GetHandle()).lfHeight, -30);
}

TEST(TBrushTest, HandleFollowsColourAndStyle)
{
    TBrush brush;
    EXPECT_EQ(brush.GetColor(), clWhite);
    EXPECT_EQ(brush.GetStyle(), bsSolid);
    brush.SetColor(clBtnFace);
    LOGBRUSH lb{};
    GetObjectW(brush.GetHandle(), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
    // clBtnFace is a system colour; the brush resolves it through GetSysColor.
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    brush.SetStyle(bsClear);
    GetObjectW(brush.GetHandle(), sizeof lb, &lb);
    // bsClear becomes a BS_HOLLOW GDI brush.
    EXPECT_EQ(lb.lbStyle, UINT(BS_HOLLOW));
}

TEST(TBrushTest, AColourMakesAClearBrushSolidAndEveryChangeIsReported)
{
    TBrush brush;
    ChangeCounter counter;
    brush.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
    brush.SetStyle(bsClear);
    brush.SetColor(clWhite);   // same colour, but the style goes back to solid
    EXPECT_EQ(brush.GetStyle(), bsSolid);
    brush.SetColor(clWhite);
    // Two reports: the change to bsClear, and the first white colour, which turned the style back
    // to solid. The second identical colour is no change.
    EXPECT_EQ(counter.count, 2);
    TBrush copy;
    copy.Assign(&brush);
    EXPECT_EQ(copy.GetColor(), clWhite);
}
