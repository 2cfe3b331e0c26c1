/*
 * Tests of TCanvas covering what GetHandle realises into the DC and when, and the events and
 * pixels produced by FillRect, CopyRect, Draw and StretchDraw. The canvas either wraps a DC the
 * test owns, through AdoptedCanvas, so font, brush and colour state can be read between calls, or
 * it belongs to a bitmap whose pixels are then read back through scan lines. Realising is lazy:
 * only what changed since the last GetHandle is selected again.
 */
#include "vcl/TCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Exception.h"
#include "vcl/TBitmap.h"

namespace {

// Records the order in which OnChanging and OnChange fire.
struct EventLog : TObject {
    std::vector<std::string> events;
    void Changing(TObject*) { events.push_back("changing"); }
    void Changed(TObject*) { events.push_back("changed"); }
};

std::unique_ptr<TBitmap> Make(TPixelFormat format, int width, int height)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(width, height);
    return b;
}

uint32_t Px32(TBitmap& b, int x, int y)
{
    // The raw 32-bit pixel as stored, 0xAARRGGBB, so it suits only pf32bit bitmaps.
    return static_cast<uint32_t*>(b.GetScanLine(y))[x];
}

// A canvas on a DC the test owns, so the DC's state can be read between calls.
struct AdoptedCanvas {
    UniqueMemDc dc{CreateCompatibleDC(nullptr)};
    TCanvas canvas;
    AdoptedCanvas() { canvas.SetHandle(dc.Get()); }
    // The DC is detached so the canvas is destroyed with none attached. The UniqueMemDc is
    // declared first, so it outlives the canvas and deletes the DC.
    ~AdoptedCanvas() { canvas.SetHandle(nullptr); }
};

}  // namespace

TEST(TCanvasTest, ReadingTheHandleRealisesFontWithTextColourAndBrush)
{
    AdoptedCanvas c;
    c.canvas.GetFont()->SetColor(clRed);
    c.canvas.GetBrush()->SetColor(clBlue);
    HDC dc = c.canvas.GetHandle();
    EXPECT_EQ(dc, c.dc.Get());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), c.canvas.GetFont()->GetHandle());
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), c.canvas.GetBrush()->GetHandle());
    // clRed is COLORREF 0x0000FF. The brush colour becomes the DC's background colour, blue
    // 0xFF0000, and a solid brush gives an opaque background.
    EXPECT_EQ(GetTextColor(dc), COLORREF(0x0000FF));
    EXPECT_EQ(GetBkColor(dc), COLORREF(0xFF0000));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
}

TEST(TCanvasTest, AChangedFontIsRealisedOnlyWhenTheHandleIsReadAgain)
{
    AdoptedCanvas c;
    c.canvas.GetHandle();
    c.canvas.GetFont()->SetColor(clLime);
    c.canvas.GetFont()->SetHeight(-30);
    // Changing the font only marks it; the DC keeps the old colour and font until the next
    // GetHandle.
    EXPECT_NE(GetTextColor(c.dc.Get()), COLORREF(0x00FF00));   // not yet
    EXPECT_NE(GetCurrentObject(c.dc.Get(), OBJ_FONT), c.canvas.GetFont()->GetHandle());
    c.canvas.GetHandle();
    EXPECT_EQ(GetTextColor(c.dc.Get()), COLORREF(0x00FF00));
    EXPECT_EQ(GetCurrentObject(c.dc.Get(), OBJ_FONT), c.canvas.GetFont()->GetHandle());
}

TEST(TCanvasTest, StateSetOnTheDcSurvivesUntilTheBrushChanges)
{
    AdoptedCanvas c;
    HDC dc = c.canvas.GetHandle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(1, 2, 3));
    c.canvas.GetHandle();   // nothing changed: nothing is realised again
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    c.canvas.GetBrush()->SetColor(clYellow);
    c.canvas.GetHandle();   // only the brush (and its background mode) is selected again
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    // A clear brush makes the background mode transparent on the next realise.
    c.canvas.GetBrush()->SetStyle(bsClear);
    c.canvas.GetHandle();
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
}

TEST(TCanvasTest, ACanvasWithoutADcRefusesToDraw)
{
    TCanvas canvas;
    // With no DC, GetHandle throws instead of returning null.
    EXPECT_THROW(canvas.GetHandle(), EInvalidOperation);
}

TEST(TCanvasTest, FillRectUsesTheBrushAndReportsBeforeAndAfter)
{
    auto b = Make(pf24bit, 4, 4);
    TCanvas* canvas = b->GetCanvas();
    EventLog log;
    canvas->OnChanging = TNotifyEvent(&log, &EventLog::Changing);
    canvas->OnChange = TNotifyEvent(&log, &EventLog::Changed);
    canvas->GetBrush()->SetColor(TColor(0x336699));
    // The right and bottom edges are exclusive, so (1, 1, 3, 2) fills only columns 1 and 2 of row
    // 1. The checks at (3, 1) and (1, 2) confirm this.
    canvas->FillRect(TRect(1, 1, 3, 2));
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "changed"}));
    EXPECT_EQ(GetPixel(canvas->GetHandle(), 1, 1), COLORREF(0x336699));
    EXPECT_EQ(GetPixel(canvas->GetHandle(), 2, 1), COLORREF(0x336699));
    EXPECT_EQ(GetPixel(canvas->GetHandle(), 3, 1), COLORREF(0xFFFFFF));
    EXPECT_EQ(GetPixel(canvas->GetHandle(), 1, 2), COLORREF(0xFFFFFF));
}

TEST(TCanvasTest, CopyRectCopiesWithTheCopyModeAndKeepsTheFourthByte)
{
    auto source = Make(pf32bit, 4, 4);
    static_cast<uint32_t*>(source->GetScanLine(1))[2] = 0x80102030;
    auto target = Make(pf32bit, 4, 4);
    // The source rectangle starts one column to the right, so source pixel (2, 1) lands on target
    // (1, 1).
    target->GetCanvas()->CopyRect(TRect(0, 0, 2, 2), source->GetCanvas(), TRect(1, 0, 3, 2));
    EXPECT_EQ(Px32(*target, 1, 1), 0x80102030u);
    EXPECT_EQ(Px32(*target, 0, 0), 0x00FFFFFFu);

    // Blackness ignores the source and writes zero to all four bytes.
    target->GetCanvas()->SetCopyMode(cmBlackness);
    target->GetCanvas()->CopyRect(TRect(3, 3, 4, 4), source->GetCanvas(), TRect(0, 0, 1, 1));
    EXPECT_EQ(Px32(*target, 3, 3), 0x00000000u);
}

TEST(TCanvasTest, DrawAndStretchDrawCopyPlainlyKeepingTheFourthByte)
{
    auto picture = Make(pf32bit, 2, 2);
    static_cast<uint32_t*>(picture->GetScanLine(0))[0] = 0x40FF0000;   // would blend if alpha counted
    static_cast<uint32_t*>(picture->GetScanLine(1))[1] = 0x00123456;
    picture->SetAlphaFormat(afDefined);
    auto target = Make(pf32bit, 6, 6);
    target->GetCanvas()->Draw(1, 1, picture.get());
    EXPECT_EQ(Px32(*target, 1, 1), 0x40FF0000u);
    EXPECT_EQ(Px32(*target, 2, 2), 0x00123456u);
    EXPECT_EQ(Px32(*target, 3, 3), 0x00FFFFFFu);

    // The 2 x 2 picture becomes 2 x 2 blocks. Source (0, 0) covers columns and rows 2 to 3, and
    // source (1, 1) covers 4 to 5.
    target->GetCanvas()->StretchDraw(TRect(2, 2, 6, 6), picture.get());   // twice the size
    EXPECT_EQ(Px32(*target, 2, 2), 0x40FF0000u);
    EXPECT_EQ(Px32(*target, 3, 3), 0x40FF0000u);
    EXPECT_EQ(Px32(*target, 5, 5), 0x00123456u);
    EXPECT_EQ(Px32(*target, 4, 5), 0x00123456u);
}

TEST(TCanvasTest, DrawingNothingReportsNothing)
{
    auto target = Make(pf24bit, 2, 2);
    EventLog log;
    target->GetCanvas()->OnChange = TNotifyEvent(&log, &EventLog::Changed);
    TBitmap empty;
    target->GetCanvas()->Draw(0, 0, &empty);
    // An empty bitmap and a null picture both draw nothing, and neither may fire OnChange.
    target->GetCanvas()->StretchDraw(TRect(0, 0, 2, 2), nullptr);
    EXPECT_TRUE(log.events.empty());
}
