// Regions cut from colour-keyed bitmaps, batching, and clean failure.
#include "gui/graphics/BitmapToRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr COLORREF Magenta = RGB(255, 0, 255);

// Top-down 32-bit pixels as 0xAARRGGBB words.
struct Pixels {
    int width, height;
    std::vector<uint32_t> words;
    Pixels(int w, int h, uint32_t fill) : width(w), height(h), words(size_t(w) * h, fill) {}
    uint32_t& At(int x, int y) { return words[size_t(y) * width + x]; }
};

class Object {   // a GDI object freed by the test
public:
    explicit Object(HGDIOBJ object) : m_object(object) {}
    ~Object() { if (m_object) DeleteObject(m_object); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    HGDIOBJ Get() const { return m_object; }
    HBITMAP Bitmap() const { return static_cast<HBITMAP>(m_object); }
    HRGN Region() const { return static_cast<HRGN>(m_object); }

private:
    HGDIOBJ m_object;
};

// A DIB section of the given depth holding the pixels (24-bit drops the alpha byte).
HBITMAP MakeBitmap(const Pixels& pixels, WORD bitCount = 32)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), pixels.width, -pixels.height, 1, bitCount, BI_RGB,
                      0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const int rowBytes = ((pixels.width * bitCount / 8) + 3) & ~3;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + y * rowBytes + x * (bitCount / 8);
            const uint32_t word = pixels.words[size_t(y) * pixels.width + x];
            for (int c = 0; c < bitCount / 8; ++c) p[c] = BYTE(word >> (8 * c));
        }
    return bitmap;
}

// The union of one-pixel-high runs, made one rectangle at a time.
HRGN RegionOfRuns(const std::vector<RECT>& runs)
{
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : runs) {
        HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(result, result, one, RGN_OR);
        DeleteObject(one);
    }
    return result;
}

// Every call of the routine goes through here: counted, failed on demand, handles recorded.
struct Ledger {
    std::map<std::string, int> calls;
    std::string failCall;   // fail the failAt-th call of this name
    int failAt = 0;
    int liveDcs = 0, liveObjects = 0, liveBlocks = 0, locks = 0;
    std::vector<SIZE_T> reallocSizes;
    std::vector<DWORD> batchCounts;   // nCount of each region made

    bool Fails(const std::string& name) { return ++calls[name] == failAt && name == failCall; }
};
Ledger* ledger = nullptr;

HDC WINAPI FakeCreateCompatibleDC(HDC dc)
{
    if (ledger->Fails("CreateCompatibleDC")) return nullptr;
    ++ledger->liveDcs;
    return CreateCompatibleDC(dc);
}
BOOL WINAPI FakeDeleteDC(HDC dc) { --ledger->liveDcs; return DeleteDC(dc); }
HBITMAP WINAPI FakeCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                    HANDLE section, DWORD offset)
{
    if (ledger->Fails("CreateDIBSection")) return nullptr;
    ++ledger->liveObjects;
    return CreateDIBSection(dc, info, usage, bits, section, offset);
}
HGDIOBJ WINAPI FakeSelectObject(HDC dc, HGDIOBJ object)
{
    if (ledger->Fails("SelectObject")) return nullptr;
    return SelectObject(dc, object);
}
BOOL WINAPI FakeBitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop)
{
    if (ledger->Fails("BitBlt")) return FALSE;
    return BitBlt(d, x, y, w, h, s, sx, sy, rop);
}
BOOL WINAPI FakeDeleteObject(HGDIOBJ object) { --ledger->liveObjects; return DeleteObject(object); }
HGLOBAL WINAPI FakeGlobalAlloc(UINT flags, SIZE_T size)
{
    if (ledger->Fails("GlobalAlloc")) return nullptr;
    ++ledger->liveBlocks;
    return GlobalAlloc(flags, size);
}
LPVOID WINAPI FakeGlobalLock(HGLOBAL block)
{
    if (ledger->Fails("GlobalLock")) return nullptr;
    ++ledger->locks;
    return GlobalLock(block);
}
BOOL WINAPI FakeGlobalUnlock(HGLOBAL block) { --ledger->locks; return GlobalUnlock(block); }
HGLOBAL WINAPI FakeGlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags)
{
    if (ledger->Fails("GlobalReAlloc")) return nullptr;
    ledger->reallocSizes.push_back(size);
    return GlobalReAlloc(block, size, flags);
}
HGLOBAL WINAPI FakeGlobalFree(HGLOBAL block) { --ledger->liveBlocks; return GlobalFree(block); }
HRGN WINAPI FakeExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data)
{
    if (ledger->Fails("ExtCreateRegion")) return nullptr;
    ++ledger->liveObjects;
    ledger->batchCounts.push_back(data->rdh.nCount);
    return ExtCreateRegion(xform, size, data);
}
int WINAPI FakeCombineRgn(HRGN d, HRGN a, HRGN b, int mode)
{
    if (ledger->Fails("CombineRgn")) return ERROR;
    return CombineRgn(d, a, b, mode);
}

const RegionCalls FakeCalls = {
    FakeCreateCompatibleDC, FakeDeleteDC,     FakeCreateDIBSection, FakeSelectObject,
    FakeBitBlt,             FakeDeleteObject, FakeGlobalAlloc,      FakeGlobalLock,
    FakeGlobalUnlock,       FakeGlobalReAlloc, FakeGlobalFree,      FakeExtCreateRegion,
    FakeCombineRgn,
};

class Recorded {   // installs a ledger for one test
public:
    Recorded() { ledger = &m_ledger; }
    ~Recorded() { ledger = nullptr; }
    Ledger& operator*() { return m_ledger; }
    Ledger* operator->() { return &m_ledger; }

private:
    Ledger m_ledger;
};

// A checkered area of single kept pixels on magenta: runs = kept pixels.
Pixels Checkered(int width, int height)
{
    Pixels pixels(width, height, Magenta);
    for (int y = 0; y < height; ++y)
        for (int x = (y % 2); x < width; x += 2) pixels.At(x, y) = 0xFF000000 | (x * 4 + y);
    return pixels;
}

std::vector<RECT> CheckeredRuns(int width, int height)
{
    std::vector<RECT> runs;
    for (int y = 0; y < height; ++y)
        for (int x = (y % 2); x < width; x += 2) runs.push_back(RECT{x, y, x + 1, y + 1});
    return runs;
}

}  // namespace

TEST(BitmapToRegionTest, KeepsEverythingOutsideTheKeyRange)
{
    // Magenta key with tolerance 0 (the main window's), pixel words as 0xAARRGGBB.
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint32_t> words;
        COLORREF key, tolerance;
        std::vector<RECT> kept;
    };
    const Case cases[] = {
        {"no key pixel: the whole bitmap", 3, 2, {1, 2, 3, 4, 5, 6}, Magenta, 0,
         {{0, 0, 3, 1}, {0, 1, 3, 2}}},
        {"only exact magenta is cut; red 254 stays", 3, 1,
         {0x00FF00FF, 0x00FE00FF, 0xFFFF00FF}, Magenta, 0, {{1, 0, 2, 1}}},
        {"alpha is never looked at", 2, 1, {0x12FF00FF, 0x00FF00FF}, Magenta, 0, {}},
        {"a row ending in kept pixels runs to the width", 5, 2,
         {7, 0xFF00FF, 7, 7, 7, 0xFF00FF, 0xFF00FF, 7, 0xFF00FF, 7}, Magenta, 0,
         {{0, 0, 1, 1}, {2, 0, 5, 1}, {2, 1, 3, 1 + 1}, {4, 1, 5, 2}}},
        {"tolerance caps at 255 without wrapping", 5, 1,
         // blue channel 249, 250, 255, 3, and green out of range
         {0x00FAFAF9, 0x00FAFAFA, 0x00FAFAFF, 0x00FAFA03, 0x00FA00FA}, RGB(250, 250, 250),
         RGB(10, 10, 10), {{0, 0, 1, 1}, {3, 0, 5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels pixels(c.width, c.height, 0);
        pixels.words = c.words;
        Object bitmap(MakeBitmap(pixels));
        Object region(BitmapToRegion(bitmap.Bitmap(), c.key, c.tolerance));
        ASSERT_NE(region.Get(), nullptr);
        Object expected(RegionOfRuns(c.kept));
        EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
    }
}

TEST(BitmapToRegionTest, AllKeyGivesAnEmptyRegionNotNull)
{
    Object bitmap(MakeBitmap(Pixels(4, 3, Magenta)));
    Object region(BitmapToRegion(bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(region.Region(), &box), NULLREGION);
}

TEST(BitmapToRegionTest, ReadsA24BitBitmapThroughTheCopy)
{
    Pixels pixels(4, 4, 0x00336699);
    pixels.At(0, 0) = pixels.At(3, 3) = pixels.At(1, 2) = Magenta;
    Object deep(MakeBitmap(pixels, 32)), shallow(MakeBitmap(pixels, 24));
    Object fromDeep(BitmapToRegion(deep.Bitmap(), Magenta, 0));
    Object fromShallow(BitmapToRegion(shallow.Bitmap(), Magenta, 0));
    ASSERT_NE(fromShallow.Get(), nullptr);
    EXPECT_TRUE(EqualRgn(fromDeep.Region(), fromShallow.Region()));
    EXPECT_FALSE(PtInRegion(fromShallow.Region(), 1, 2));
    EXPECT_TRUE(PtInRegion(fromShallow.Region(), 2, 1));
}

TEST(BitmapToRegionTest, NoRegionWithoutABitmap)
{
    EXPECT_EQ(BitmapToRegion(nullptr, Magenta, 0), nullptr);
    Object brush(CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(BitmapToRegion(static_cast<HBITMAP>(brush.Get()), Magenta, 0), nullptr);
}

TEST(BitmapToRegionTest, ManyRunsFlushInBatchesAndMatchTheirUnion)
{
    // 60 x 100 checkered: 3,000 single-pixel runs.
    Object bitmap(MakeBitmap(Checkered(60, 100)));
    Recorded recorded;
    Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    Object expected(RegionOfRuns(CheckeredRuns(60, 100)));
    EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));

    EXPECT_EQ(recorded->batchCounts, (std::vector<DWORD>{2000, 1000}));
    // grown by 100 rectangles each time the block was full: 200, 300, ... 2000
    ASSERT_EQ(recorded->reallocSizes.size(), 19u);
    EXPECT_EQ(recorded->reallocSizes.front(), 32u + 16u * 200u);
    EXPECT_EQ(recorded->reallocSizes.back(), 32u + 16u * 2000u);
    EXPECT_EQ(recorded->liveDcs, 0);
    EXPECT_EQ(recorded->liveObjects, 1);   // the result only
    EXPECT_EQ(recorded->liveBlocks, 0);
    EXPECT_EQ(recorded->locks, 0);
}

TEST(BitmapToRegionTest, HundredAndFirstRunGrowsTheBlockBeforeItIsStored)
{
    // 101 kept pixels in one row, each alone: exactly one growth, and all 101 in the batch.
    Pixels pixels(202, 1, Magenta);
    for (int x = 0; x < 202; x += 2) pixels.At(x, 0) = 0;
    Object bitmap(MakeBitmap(pixels));
    Recorded recorded;
    Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    EXPECT_EQ(recorded->reallocSizes, (std::vector<SIZE_T>{32 + 16 * 200}));
    EXPECT_EQ(recorded->batchCounts, (std::vector<DWORD>{101}));
}

TEST(BitmapToRegionTest, AnyFailedStepCleansUpAndGivesNoRegion)
{
    struct Case { const char* call; int at; };
    const Case cases[] = {
        {"CreateCompatibleDC", 1}, {"CreateCompatibleDC", 2}, {"CreateDIBSection", 1},
        {"SelectObject", 1},       {"SelectObject", 2},       {"BitBlt", 1},
        {"GlobalAlloc", 1},        {"GlobalLock", 1},         {"GlobalLock", 2},
        {"GlobalReAlloc", 1},      {"GlobalReAlloc", 5},      {"ExtCreateRegion", 1},
        {"ExtCreateRegion", 2},    {"CombineRgn", 1},
    };
    Object bitmap(MakeBitmap(Checkered(60, 100)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.at));
        Recorded recorded;
        recorded->failCall = c.call;
        recorded->failAt = c.at;
        EXPECT_EQ(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0), nullptr);
        EXPECT_GE(recorded->calls[c.call], c.at);   // the failure did happen
        EXPECT_EQ(recorded->liveDcs, 0);
        EXPECT_EQ(recorded->liveObjects, 0);
        EXPECT_EQ(recorded->liveBlocks, 0);
        EXPECT_EQ(recorded->locks, 0);
    }
    // the bitmap is still free to be selected and read
    Object region(BitmapToRegion(bitmap.Bitmap(), Magenta, 0));
    Object expected(RegionOfRuns(CheckeredRuns(60, 100)));
    EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
}

TEST(BitmapToRegionTest, BitmapSelectedElsewhereGivesNoRegion)
{
    Object bitmap(MakeBitmap(Pixels(4, 4, 0)));
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(holder, bitmap.Get());
    EXPECT_EQ(BitmapToRegion(bitmap.Bitmap(), Magenta, 0), nullptr);
    SelectObject(holder, previous);
    DeleteDC(holder);
}
