/*
 * Tests of TBitmap. Each test builds a bitmap with Make, which sets the format before the size. It
 * reads and writes pixel bytes straight through GetScanLine with Px and Put. It then checks the
 * result against GDI's own view of the handle, using GetObjectW, GetPixel and selection into other
 * DCs. Px and Put pick three or four bytes per pixel from the pixel format, and the tests call
 * them only on 24-bit and 32-bit bitmaps. The tests cover sizing, format and alpha conversions,
 * adopting and releasing handles, OnChange, Assign and the transparent colour.
 */
#include "vcl/TBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/TFont.h"

namespace {

// Bound as a bitmap's OnChange handler. The sender is ignored; only the number of calls matters.
struct ChangeCounter : TObject {
    int count = 0;
    void Changed(TObject*) { ++count; }
};

int BytesPerPixel(TBitmap& b)
{
    // Every format but pf24bit counts as four bytes, which fits pfDevice because it is expected to
    // be a 32-bit DIB.
    return b.GetPixelFormat() == pf24bit ? 3 : 4;
}

// Blue, green, red and (on 32 bits) the fourth byte, as 0xAARRGGBB.
uint32_t Px(TBitmap& b, int x, int y)
{
    // The offset within the row is x times the pixel size; for example, x = 2 on 24 bits starts at
    // byte 6. Rows are taken from GetScanLine, so any padding at the end of a row never matters.
    const uint8_t* p = static_cast<uint8_t*>(b.GetScanLine(y)) + x * BytesPerPixel(b);
    // On 24 bits the top byte is 0, so stored bytes (0x30, 0x20, 0x10) read back as 0x00102030.
    uint32_t a = BytesPerPixel(b) == 4 ? p[3] : 0;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | a << 24;
}

// The inverse of Px. On 24 bits the top byte of argb is simply not written.
void Put(TBitmap& b, int x, int y, uint32_t argb)
{
    uint8_t* p = static_cast<uint8_t*>(b.GetScanLine(y)) + x * BytesPerPixel(b);
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    if (BytesPerPixel(b) == 4)
        p[3] = uint8_t(argb >> 24);
}

std::unique_ptr<TBitmap> Make(TPixelFormat format, int width, int height)
{
    // An empty bitmap only records the format (see AnEmptyBitmapKeepsTheFormatItIsGiven), so the
    // later SetSize creates the DIB at that depth.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(width, height);
    return b;
}

DIBSECTION DescribeDib(HBITMAP h)
{
    DIBSECTION dib{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. A device bitmap or a dead handle
    // returns a smaller count, which fails this check and leaves the result zeroed.
    EXPECT_EQ(GetObjectW(h, sizeof dib, &dib), int(sizeof dib));
    return dib;
}

// A 32-bit DIB section of the given row order.
HBITMAP MakeDib32(int width, int height, bool topDown, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so memory row 0 is the top row. A positive height
    // makes memory row 0 the bottom row.
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

TEST(TBitmapTest, ANewBitmapIsEmptyAndReportsTheDeviceFormat)
{
    TBitmap b;
    EXPECT_EQ(b.GetPixelFormat(), pfDevice);
    EXPECT_EQ(b.GetAlphaFormat(), afIgnored);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_TRUE(b.GetEmpty());
    // An empty bitmap has no GDI object at all, rather than a zero-sized one.
    EXPECT_EQ(b.GetHandle(), nullptr);
    b.SetSize(3, 2);
    EXPECT_EQ(b.GetPixelFormat(), pfDevice);   // sizing keeps it
    EXPECT_FALSE(b.GetEmpty());
}

TEST(TBitmapTest, EveryFormatIsADibSectionOfItsDepth)
{
    struct Case { const char* name; TPixelFormat format; WORD bits; };
    // pfDevice is expected to come out as a 32-bit DIB like pf32bit.
    const Case cases[] = {
        {"device", pfDevice, 32}, {"8 bits", pf8bit, 8}, {"24 bits", pf24bit, 24}, {"32 bits", pf32bit, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Make(c.format, 5, 3);
        DIBSECTION dib = DescribeDib(b->GetHandle());
        EXPECT_EQ(dib.dsBmih.biBitCount, c.bits);
        EXPECT_EQ(dib.dsBm.bmWidth, 5);
        EXPECT_EQ(dib.dsBm.bmHeight, 3);
        EXPECT_NE(dib.dsBm.bmBits, nullptr);
        EXPECT_EQ(b->GetPixelFormat(), c.format);
    }
}

TEST(TBitmapTest, WidthAndHeightAreIndependentAndNeverNegative)
{
    TBitmap b;
    b.SetWidth(4);
    // A width alone still leaves the bitmap empty and without a handle. The handle appears only
    // once both sides are positive.
    EXPECT_TRUE(b.GetEmpty());
    EXPECT_EQ(b.GetHandle(), nullptr);
    b.SetHeight(2);
    EXPECT_FALSE(b.GetEmpty());
    EXPECT_NE(b.GetHandle(), nullptr);
    // The negative width is clamped to 0 while the height is kept, so the bitmap is empty again.
    b.SetSize(-5, 7);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 7);
    EXPECT_TRUE(b.GetEmpty());
    // With no pixels, a scan line request throws rather than returning null.
    EXPECT_THROW(b.GetScanLine(0), EInvalidGraphicOperation);
}

TEST(TBitmapTest, NewPixelsOfAGrownBitmapTakeTheCanvasBrushAndOldOnesStay)
{
    auto b = Make(pf32bit, 2, 2);
    // White from GDI: the fourth byte of a 32-bit pixel is 0.
    EXPECT_EQ(Px(*b, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Px(*b, 1, 1), 0x00FFFFFFu);
    // Distinct fourth bytes on the kept pixels show that resizing copies all four bytes of each
    // pixel, not just the colour.
    Put(*b, 0, 0, 0x80102030);
    Put(*b, 1, 1, 0xFF405060);
    // The brush colour is set before growing because the new area is filled with it; clRed reads
    // back as 0x00FF0000 through Px.
    b->GetCanvas()->GetBrush()->SetColor(clRed);
    b->SetSize(3, 4);
    EXPECT_EQ(Px(*b, 0, 0), 0x80102030u);
    EXPECT_EQ(Px(*b, 1, 1), 0xFF405060u);
    EXPECT_EQ(Px(*b, 2, 0), 0x00FF0000u);   // new column
    EXPECT_EQ(Px(*b, 0, 3), 0x00FF0000u);   // new row
    b->SetSize(1, 1);
    EXPECT_EQ(Px(*b, 0, 0), 0x80102030u);   // shrinking keeps the top-left corner
}

TEST(TBitmapTest, ScanLineZeroIsTheTopRowAndRowsOutsideRaise)
{
    auto b = Make(pf24bit, 4, 4);
    // TColor 0x0000FF is red in COLORREF order (0x00BBGGRR), and it reads back as 0x00FF0000
    // through Px.
    b->GetCanvas()->GetBrush()->SetColor(TColor(0x0000FF));
    b->GetCanvas()->FillRect(TRect(0, 0, 4, 1));   // GDI draws the top row red
    EXPECT_EQ(Px(*b, 3, 0), 0x00FF0000u);            // read back without any other flush
    EXPECT_EQ(Px(*b, 3, 1), 0x00FFFFFFu);
    Put(*b, 2, 3, 0x00123456);
    // Put wrote B = 0x56, G = 0x34, R = 0x12, and GetPixel reports that as COLORREF 0x563412. A
    // scan-line write is therefore visible to the canvas DC.
    EXPECT_EQ(GetPixel(b->GetCanvas()->GetHandle(), 2, 3), COLORREF(0x563412));
    EXPECT_THROW(b->GetScanLine(-1), EInvalidGraphicOperation);
    EXPECT_THROW(b->GetScanLine(4), EInvalidGraphicOperation);
}

TEST(TBitmapTest, FormatConversionsKeepTheColours)
{
    struct Case { const char* name; TPixelFormat from, to; };
    const Case cases[] = {
        {"32 to 24", pf32bit, pf24bit},   {"24 to 32", pf24bit, pf32bit},
        {"device to 24", pfDevice, pf24bit}, {"24 to 8", pf24bit, pf8bit},
        {"8 to 32", pf8bit, pf32bit},     {"8 to 24", pf8bit, pf24bit},
        {"32 to device", pf32bit, pfDevice},
    };
    // Pure primaries, black, white and 128 grey are expected to survive every listed conversion
    // exactly, the 8-bit ones included.
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                RGB(0, 0, 0), RGB(128, 128, 128)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Make(c.from, 6, 2);
        HDC dc = b->GetCanvas()->GetHandle();
        // The colours are drawn through the canvas DC on row 1, one per column, before the
        // conversion.
        for (int x = 0; x < 6; ++x)
            SetPixelV(dc, x, 1, colours[x]);
        b->SetPixelFormat(c.to);
        EXPECT_EQ(b->GetPixelFormat(), c.to);
        EXPECT_EQ(b->GetWidth(), 6);
        dc = b->GetCanvas()->GetHandle();
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(GetPixel(dc, x, 1), colours[x]) << "column " << x;
    }
}

TEST(TBitmapTest, TheFourthByteIsDroppedWrittenZeroOrKeptByConversion)
{
    auto b = Make(pf32bit, 1, 1);
    Put(*b, 0, 0, 0x7F112233);
    b->SetPixelFormat(pfDevice);
    b->SetPixelFormat(pf32bit);
    // The top byte 0x7F is the one the round trip through pfDevice must keep.
    EXPECT_EQ(Px(*b, 0, 0), 0x7F112233u);   // device and 32 bits share their bytes
    b->SetPixelFormat(pf24bit);
    // 24 bits has no fourth byte. Converting drops 0x7F, and converting back writes 0 there.
    EXPECT_EQ(Px(*b, 0, 0), 0x00112233u);
    b->SetPixelFormat(pf32bit);
    EXPECT_EQ(Px(*b, 0, 0), 0x00112233u);
}

TEST(TBitmapTest, AnEmptyBitmapKeepsTheFormatItIsGiven)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.GetPixelFormat(), pf24bit);
    b.SetSize(2, 2);
    EXPECT_EQ(DescribeDib(b.GetHandle()).dsBmih.biBitCount, 24);
    // pfCustom is refused even when there are no pixels to convert.
    EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(TBitmapTest, DeclaringPremultipliedAlphaOnAnIgnoredBitmapPremultipliesWithRounding)
{
    auto b = Make(pf32bit, 3, 1);
    Put(*b, 0, 0, 0x80C86432);   // (B, G, R, A) = (50, 100, 200, 128)
    Put(*b, 1, 0, 0xC8FF01C8);   // (200, 1, 255, 200): 156.9 -> 157, 0.78 -> 1
    Put(*b, 2, 0, 0x00FFFFFF);   // alpha 0 -> black
    b->SetAlphaFormat(afPremultiplied);
    EXPECT_EQ(b->GetAlphaFormat(), afPremultiplied);
    // Each colour byte is multiplied by alpha / 255 and rounded. For example, 50 x 128 / 255 =
    // 25.1 gives 25 (0x19), and 200 x 128 / 255 = 100.4 gives 100 (0x64). Alpha itself stays 128.
    EXPECT_EQ(Px(*b, 0, 0), 0x80643219u);   // (25, 50, 100, 128)
    EXPECT_EQ(Px(*b, 1, 0), 0xC8C8019Du);   // (157, 1, 200, 200)
    // Alpha 0 zeroes the white colour bytes.
    EXPECT_EQ(Px(*b, 2, 0), 0x00000000u);
    b->SetAlphaFormat(afPremultiplied);     // already: nothing more
    EXPECT_EQ(Px(*b, 0, 0), 0x80643219u);
}

TEST(TBitmapTest, OnlyTheStepFromIgnoredPremultiplies)
{
    auto defined = Make(pf32bit, 1, 1);
    Put(*defined, 0, 0, 0x80C86432);
    defined->SetAlphaFormat(afDefined);
    // Going from afDefined to afPremultiplied leaves the bytes as they were.
    defined->SetAlphaFormat(afPremultiplied);
    EXPECT_EQ(Px(*defined, 0, 0), 0x80C86432u);
    auto rgb = Make(pf24bit, 1, 1);
    Put(*rgb, 0, 0, 0x00C86432);
    // A 24-bit pixel has no alpha to multiply by, so its bytes are unchanged.
    rgb->SetAlphaFormat(afPremultiplied);
    EXPECT_EQ(Px(*rgb, 0, 0), 0x00C86432u);
}

TEST(TBitmapTest, ReadingTheHandleTakesTheBitmapOutOfItsCanvasDc)
{
    auto b = Make(pf32bit, 4, 4);
    HDC canvasDc = b->GetCanvas()->GetHandle();
    ASSERT_NE(canvasDc, nullptr);
    // This GetHandle call is what releases the bitmap from the canvas DC. The canvas DC was
    // realised just above, so without this call the selection below would have nothing to prove.
    HBITMAP handle = b->GetHandle();
    UniqueMemDc other(CreateCompatibleDC(nullptr));
    ScopedSelect selected(other.Get(), handle);
    EXPECT_TRUE(selected.Succeeded());   // impossible while the canvas DC still held it
}

TEST(TBitmapTest, TheCanvasDrawsIntoTheBitmapAgainAfterTheHandleWasRead)
{
    auto b = Make(pf24bit, 4, 4);
    b->GetCanvas()->GetBrush()->SetColor(clBlue);
    b->GetCanvas()->GetHandle();
    b->GetHandle();
    // After the handle was read, FillRect must put the bitmap back into the canvas DC. Blue is the
    // lowest byte, so Px reads 0x000000FF.
    b->GetCanvas()->FillRect(TRect(0, 0, 4, 4));
    EXPECT_EQ(Px(*b, 1, 1), 0x000000FFu);
}

TEST(TBitmapTest, ReleaseHandleHandsTheBitmapOverAndLeavesItEmpty)
{
    auto b = Make(pf24bit, 3, 2);
    b->GetCanvas()->GetHandle();
    // The canvas DC was realised first, so the bitmap was selected there when it was released.
    HBITMAP handle = b->ReleaseHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(b->GetEmpty());
    EXPECT_EQ(b->GetHandle(), nullptr);
    EXPECT_EQ(DescribeDib(handle).dsBm.bmWidth, 3);   // still alive: the caller owns it
    UniqueMemDc dc(CreateCompatibleDC(nullptr));
    // The ScopedSelect temporary ends with this statement, so the bitmap is deselected again
    // before the caller deletes it.
    EXPECT_TRUE(ScopedSelect(dc.Get(), handle).Succeeded());
    EXPECT_TRUE(DeleteObject(handle));
}

TEST(TBitmapTest, SettingTheHandleAdoptsADibWithItsFormatAndRowOrder)
{
    struct Case { const char* name; bool topDown; };
    const Case cases[] = {{"top-down, as GDI+ makes them", true}, {"bottom-up", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* bits = nullptr;
        HBITMAP handle = MakeDib32(2, 3, c.topDown, &bits);
        ASSERT_NE(handle, nullptr);
        auto* memory = static_cast<uint32_t*>(bits);
        // Each row holds two pixels, so row r starts at memory[r * 2]. Bottom-up memory keeps the
        // top row last, at index 2, and bottomRow is the opposite end.
        const int topRow = c.topDown ? 0 : 2, bottomRow = 2 - topRow;
        memory[topRow * 2] = 0x11223344;
        memory[bottomRow * 2 + 1] = 0x55667788;
        TBitmap b;
        // The alpha format set before SetHandle survives the adoption.
        b.SetAlphaFormat(afDefined);
        b.SetHandle(handle);
        EXPECT_EQ(b.GetPixelFormat(), pf32bit);
        EXPECT_EQ(b.GetAlphaFormat(), afDefined);
        EXPECT_EQ(b.GetWidth(), 2);
        EXPECT_EQ(b.GetHeight(), 3);
        EXPECT_EQ(b.GetHandle(), handle);
        EXPECT_EQ(Px(b, 0, 0), 0x11223344u);
        // TBitmap's rows come out top-first whatever the memory order is.
        EXPECT_EQ(Px(b, 1, 2), 0x55667788u);
        EXPECT_EQ(memory[topRow * 2], 0x11223344u);   // looking left the pixels as they were
        Put(b, 1, 0, 0x01020304);
        EXPECT_EQ(memory[topRow * 2 + 1], 0x01020304u);   // written where it was read
        b.SetHandle(nullptr);   // frees the adopted bitmap
        EXPECT_TRUE(b.GetEmpty());
        // GetObjectType gives 0 for a handle that no longer names a GDI object.
        EXPECT_EQ(GetObjectType(handle), 0u);
    }
}

// The row order must not be guessed from pixel values: here the row that does not hold the
// first byte in memory starts with that byte inverted, in either order.
TEST(TBitmapTest, SettingTheHandleFindsTheRowOrderWhateverThePixelsHold)
{
    struct Case { const char* name; bool topDown; };
    const Case cases[] = {{"top-down", true}, {"bottom-up", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* bits = nullptr;
        HBITMAP handle = MakeDib32(1, 2, c.topDown, &bits);
        ASSERT_NE(handle, nullptr);
        auto* memory = static_cast<uint32_t*>(bits);
        memory[0] = 0x11223300;   // first in memory
        // The two values differ in their first byte, 0x00 against 0xFF, and they are written the
        // same way in both cases, so only the DIB header can tell the order.
        memory[1] = 0x556677FF;   // its first byte inverted
        TBitmap b;
        b.SetHandle(handle);
        // Top-down memory holds the top row first; bottom-up memory holds it last.
        const uint32_t top = c.topDown ? memory[0] : memory[1];
        const uint32_t bottom = c.topDown ? memory[1] : memory[0];
        EXPECT_EQ(Px(b, 0, 0), top);
        EXPECT_EQ(Px(b, 0, 1), bottom);
        // Reading the order must not rewrite the first pixel in memory.
        EXPECT_EQ(memory[0], 0x11223300u);
    }
}

TEST(TBitmapTest, SettingADeviceBitmapCopiesItIntoADeviceFormatDib)
{
    WindowDc screen(nullptr);
    // A bitmap compatible with the screen DC is device-dependent, so it has no bits pointer of its
    // own.
    HBITMAP ddb = CreateCompatibleBitmap(screen.Get(), 3, 2);
    ASSERT_NE(ddb, nullptr);
    {
        UniqueMemDc dc(CreateCompatibleDC(screen.Get()));
        ScopedSelect select(dc.Get(), ddb);
        SetPixelV(dc.Get(), 2, 1, RGB(10, 20, 30));
    }
    TBitmap b;
    b.SetHandle(ddb);
    EXPECT_EQ(b.GetPixelFormat(), pfDevice);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(GetPixel(b.GetCanvas()->GetHandle(), 2, 1), RGB(10, 20, 30));
    // A non-null bits pointer shows that the bitmap now holds a DIB section copy and not the
    // device bitmap.
    EXPECT_NE(DescribeDib(b.GetHandle()).dsBm.bmBits, nullptr);
}

TEST(TBitmapTest, OnChangeFiresForChangesButNeverForScanLinesOrHandles)
{
    struct Case { const char* name; void (*act)(TBitmap&); int expected; };
    // Static, so the capture-less lambdas in the table can reach it while still converting to
    // plain function pointers.
    static TBitmap source;
    source.SetSize(2, 2);
    // Each case starts from a fresh 4 x 4 32-bit bitmap, so "same size" and "same format" restate
    // what the bitmap already has. Assigning nothing still counts as a change, while scan-line
    // writes, reading the handle, drawing straight on the DC and font changes count as none.
    const Case cases[] = {
        {"assign", [](TBitmap& b) { b.Assign(&source); }, 1},
        {"assign nothing", [](TBitmap& b) { b.Assign(nullptr); }, 1},
        {"resize", [](TBitmap& b) { b.SetSize(5, 5); }, 1},
        {"same size", [](TBitmap& b) { b.SetSize(4, 4); }, 0},
        {"width", [](TBitmap& b) { b.SetWidth(3); }, 1},
        {"format", [](TBitmap& b) { b.SetPixelFormat(pf24bit); }, 1},
        {"same format", [](TBitmap& b) { b.SetPixelFormat(pf32bit); }, 0},
        {"alpha format", [](TBitmap& b) { b.SetAlphaFormat(afPremultiplied); }, 1},
        {"canvas fill", [](TBitmap& b) { b.GetCanvas()->FillRect(TRect(0, 0, 1, 1)); }, 1},
        {"canvas pixel", [](TBitmap& b) { b.GetCanvas()->SetPixel(0, 0, clRed); }, 1},
        {"transparent colour", [](TBitmap& b) { b.SetTransparentColor(clRed); }, 1},
        {"scan line", [](TBitmap& b) { *static_cast<uint8_t*>(b.GetScanLine(1)) = 9; }, 0},
        {"handle read", [](TBitmap& b) { b.GetHandle(); }, 0},
        {"canvas handle", [](TBitmap& b) { PatBlt(b.GetCanvas()->GetHandle(), 0, 0, 1, 1, BLACKNESS); }, 0},
        {"canvas font", [](TBitmap& b) { b.GetCanvas()->GetFont()->SetColor(clRed); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Make(pf32bit, 4, 4);
        ChangeCounter counter;
        b->OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
        c.act(*b);
        EXPECT_EQ(counter.count, c.expected);
    }
}

TEST(TBitmapTest, SettingAHandleReportsAChange)
{
    TBitmap b;
    ChangeCounter counter;
    b.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
    // The counter expects exactly one notification for adopting the handle.
    b.SetHandle(CreateBitmap(2, 2, 1, 32, nullptr));
    EXPECT_EQ(counter.count, 1);
}

TEST(TBitmapTest, AssignMakesADeepCopyWithoutTouchingTheSource)
{
    auto source = Make(pf32bit, 2, 3);
    Put(*source, 1, 2, 0x80AABBCC);
    source->SetAlphaFormat(afDefined);
    // Setting a transparent colour also switches the mode to tmFixed, which the copy must carry
    // over.
    source->SetTransparentColor(clLime);
    ChangeCounter sourceChanges;
    // The handler is attached only after setup, so the count measures what Assign does to the
    // source alone.
    source->OnChange = TNotifyEvent(&sourceChanges, &ChangeCounter::Changed);
    TBitmap copy;
    copy.Assign(source.get());
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetHeight(), 3);
    EXPECT_EQ(copy.GetPixelFormat(), pf32bit);
    EXPECT_EQ(copy.GetAlphaFormat(), afDefined);
    EXPECT_EQ(copy.GetTransparentMode(), tmFixed);
    EXPECT_EQ(copy.GetTransparentColor(), clLime);
    EXPECT_EQ(Px(copy, 1, 2), 0x80AABBCCu);
    EXPECT_NE(copy.GetHandle(), source->GetHandle());
    Put(*source, 1, 2, 0);
    // After the source is overwritten, the copy still has the old value, so the pixels were
    // duplicated and not shared.
    EXPECT_EQ(Px(copy, 1, 2), 0x80AABBCCu);
    EXPECT_EQ(sourceChanges.count, 0);

    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
    // Assigning nothing resets the bitmap to its new state, including the device format.
    EXPECT_EQ(copy.GetPixelFormat(), pfDevice);
    TFont font;
    // A source that is not a bitmap is refused with EConvertError.
    EXPECT_THROW(copy.Assign(&font), EConvertError);
}

TEST(TBitmapTest, AssignKeepsTheFormatOfAnEmptySource)
{
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    // The source has a width but no height, so it stays empty and without a handle. The target
    // must take over its format and size, not pixels.
    source.SetWidth(5);
    auto target = Make(pf32bit, 4, 4);
    target->Assign(&source);
    EXPECT_EQ(target->GetPixelFormat(), pf24bit);
    EXPECT_EQ(target->GetWidth(), 5);
    EXPECT_EQ(target->GetHeight(), 0);
    EXPECT_EQ(target->GetHandle(), nullptr);
}

TEST(TBitmapTest, TheAutomaticTransparentColourIsTheBottomLeftPixel)
{
    TBitmap empty;
    EXPECT_EQ(empty.GetTransparentMode(), tmAuto);
    // With no pixels, the automatic colour is all ones.
    EXPECT_EQ(uint32_t(empty.GetTransparentColor()), 0xFFFFFFFFu);
    auto b = Make(pf32bit, 3, 3);
    Put(*b, 0, 2, 0xFF0000FF);   // blue, bottom-left
    EXPECT_EQ(uint32_t(b->GetTransparentColor()), 0x02FF0000u);
    b->SetTransparentMode(tmFixed);   // fixes the colour it had
    Put(*b, 0, 2, 0xFF00FF00);
    EXPECT_EQ(uint32_t(b->GetTransparentColor()), 0x02FF0000u);
    b->SetTransparentMode(tmAuto);
    // Going back to tmAuto reads the pixel again and picks up the green written while the mode was
    // fixed.
    EXPECT_EQ(uint32_t(b->GetTransparentColor()), 0x0200FF00u);
    b->SetTransparentColor(clRed);
    // Setting an explicit colour fixes the mode, and clDefault returns it to tmAuto.
    EXPECT_EQ(b->GetTransparentMode(), tmFixed);
    b->SetTransparentColor(clDefault);
    EXPECT_EQ(b->GetTransparentMode(), tmAuto);
}
