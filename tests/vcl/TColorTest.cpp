/*
 * Checks that ColorToRGB looks up system colours with GetSysColor by the index in their low byte,
 * since those read as negative, and returns plain and palette-relative values unchanged.
 */
#include "vcl/TColor.h"

#include <gtest/gtest.h>

TEST(TColorTest, ColorToRgbLooksUpSystemColoursAndKeepsOthers)
{
    struct Case { const char* name; TColor color; COLORREF expected; };
    // TColor(0xFFFFFFFF) is negative, so its low byte 0xFF is looked up like any other system
    // index.
    const Case cases[] = {
        {"button face", clBtnFace, GetSysColor(COLOR_BTNFACE)},
        {"grey text", clGrayText, GetSysColor(COLOR_GRAYTEXT)},
        {"window", clWindow, GetSysColor(COLOR_WINDOW)},
        {"plain red", clRed, 0x0000FF},
        {"white", clWhite, 0xFFFFFF},
        {"palette-relative value", TColor(0x02123456), 0x02123456},
        {"all bits set", TColor(0xFFFFFFFF), GetSysColor(0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorToRGB(c.color), c.expected);
    }
}

TEST(TColorTest, SystemColoursCarryTheirIndexInTheLowByte)
{
    EXPECT_EQ(uint32_t(clGrayText), 0xFF000011u);
    EXPECT_EQ(uint32_t(clBtnFace), 0xFF00000Fu);
    EXPECT_LT(clBtnFace, 0);   // what ColorToRGB tells them by
    // clNone and clDefault are positive, so they do not count as system colours.
    EXPECT_GT(clNone, 0);
    EXPECT_GT(clDefault, 0);
}
