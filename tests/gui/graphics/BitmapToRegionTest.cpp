// Regions cut from colour-keyed bitmaps: the same pixels as the routine's plain steps give for
// every kind of bitmap, read in place or copied, equal rows joined, batching, clean failure.
#include "gui/graphics/BitmapToRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// RGB stores red in the low byte. Red and blue are both 255 here, so 0x00FF00FF reads as magenta
// both as a COLORREF key and as an 0xAARRGGBB pixel word.
constexpr COLORREF Magenta = RGB(255, 0, 255);

// Top-down 32-bit pixels as 0xAARRGGBB words.
struct Pixels {
    int width, height;
    std::vector<uint32_t> words;
    Pixels(int w, int h, uint32_t fill) : width(w), height(h), words(size_t(w) * h, fill) {}
    // Rows follow one another with no padding: pixel (x, y) is word y * width + x.
    uint32_t& At(int x, int y) { return words[size_t(y) * width + x]; }
};

// It owns one handle and deletes it once, at scope exit; copying is deleted so two owners can
// never delete the same handle. A null handle is skipped, so a failed call can be wrapped before
// it is asserted on.
class Object {   // a GDI object freed by the test
public:
    explicit Object(HGDIOBJ object) : m_object(object) {}
    ~Object() { if (m_object) DeleteObject(m_object); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    HGDIOBJ Get() const { return m_object; }
    // Bitmap and Region only cast the handle; they do not check which kind of object it is.
    HBITMAP Bitmap() const { return static_cast<HBITMAP>(m_object); }
    HRGN Region() const { return static_cast<HRGN>(m_object); }

private:
    HGDIOBJ m_object;
};

// Each test shape is turned into every one of these layouts; only the two 32-bit kinds without
// masks are read in place, as ReadInPlace says.
enum class Kind { TopDown32, BottomUp32, Masks32, TopDown24, BottomUp24, Bits16, Device };

// Only used to label SCOPED_TRACE output.
const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::TopDown32: return "32-bit top-down";
    case Kind::BottomUp32: return "32-bit bottom-up";
    case Kind::Masks32: return "32-bit with colour masks";
    case Kind::TopDown24: return "24-bit top-down";
    case Kind::BottomUp24: return "24-bit bottom-up";
    case Kind::Bits16: return "16-bit 5-6-5";
    case Kind::Device: return "device-dependent";
    }
    return "?";
}

// A 32-bit DIB section without colour masks is read where it lies; the others are copied.
bool ReadInPlace(Kind kind) { return kind == Kind::TopDown32 || kind == Kind::BottomUp32; }

// The pixels as 32-bit top-down words, handed to SetDIBits, which converts them to the kind.
HBITMAP MakeBitmap(const Pixels& pixels, Kind kind)
{
    // This header describes the source words as they lie in Pixels: 32-bit BI_RGB, with a negative
    // height because the rows are top-down.
    BITMAPINFO words{};
    words.bmiHeader = {sizeof(BITMAPINFOHEADER), pixels.width, -pixels.height, 1, 32, BI_RGB,
                       0, 0, 0, 0, 0};
    // A bitmap compatible with the screen takes the display's format; SetDIBits converts the words
    // into it.
    if (kind == Kind::Device) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, pixels.width, pixels.height);
        SetDIBits(screen, bitmap, 0, pixels.height, pixels.words.data(), &words, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        return bitmap;
    }
    // The three DWORDs after the header hold the BI_BITFIELDS masks; for BI_RGB kinds they stay
    // zero.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    const bool topDown = kind == Kind::TopDown32 || kind == Kind::TopDown24;
    // Bits16 gives 16, the two 24-bit kinds give 24, and every other kind gives 32.
    const WORD bitCount = kind == Kind::Bits16 ? 16 : kind == Kind::TopDown24 || kind == Kind::BottomUp24 ? 24 : 32;
    info.header = {sizeof(BITMAPINFOHEADER), pixels.width, topDown ? -pixels.height : pixels.height,
                   1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
    if (kind == Kind::Bits16) {
        info.header.biCompression = BI_BITFIELDS;
        // 5-6-5 layout: red in the top 5 bits, green in the middle 6, blue in the low 5.
        info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
    } else if (kind == Kind::Masks32) {
        info.header.biCompression = BI_BITFIELDS;
        // These masks describe the same byte layout as BI_RGB, but BI_BITFIELDS alone puts this
        // kind on the copying path.
        info.masks[0] = 0xFF0000, info.masks[1] = 0xFF00, info.masks[2] = 0xFF;
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SetDIBits(dc, bitmap, 0, pixels.height, pixels.words.data(), &words, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (bitCount == 32) {   // SetDIBits may drop the fourth byte; it must not matter, so keep it
        const int rows = pixels.height;
        // In a bottom-up section, image row y lies at memory row rows - 1 - y. For example, with
        // 40 rows, row 0 is written to memory row 39.
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint32_t*>(bits) + size_t(topDown ? y : rows - 1 - y) * pixels.width,
                        &pixels.words[size_t(y) * pixels.width], 4 * size_t(pixels.width));
    }
    return bitmap;
}

// Top-down 32-bit, the layout the routine reads in place.
HBITMAP MakeBitmap(const Pixels& pixels) { return MakeBitmap(pixels, Kind::TopDown32); }

// The bitmap's bytes as GDI gives them, to show that the routine left them alone.
std::vector<uint32_t> BitmapWords(HBITMAP bitmap, const Pixels& like)
{
    std::vector<uint32_t> words(like.words.size());
    BITMAPINFO info{};
    // Asking for top-down 32-bit gives the same word layout whatever the bitmap's own format, so
    // two readings can be compared word by word.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), like.width, -like.height, 1, 32, BI_RGB, 0, 0, 0,
                      0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, like.height, words.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return words;
}

// The union of one-pixel-high runs, made one rectangle at a time.
HRGN RegionOfRuns(const std::vector<RECT>& runs)
{
    // The empty start region means an empty runs list gives an empty region, not null, which the
    // case with no kept pixels relies on.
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
    // Counts every call by name, whether or not that call fails.
    std::map<std::string, int> calls;
    std::string failCall;   // fail the failAt-th call of this name
    // 0 never matches, because a count is at least 1 after its increment, so nothing fails by
    // default.
    int failAt = 0;
    // The live counters go up on each successful create and down on each delete through these
    // functions. A balanced routine leaves liveObjects at 1 (the returned region) and the others
    // at 0.
    int liveDcs = 0, liveObjects = 0, liveBlocks = 0, locks = 0;
    // The byte size asked for by each GlobalReAlloc that went ahead.
    std::vector<SIZE_T> reallocSizes;
    std::vector<DWORD> batchCounts;   // nCount of each region made

    // The count is raised before the name check, so only the failAt-th call of failCall fails, and
    // only once.
    bool Fails(const std::string& name) { return ++calls[name] == failAt && name == failCall; }
};
// The functions below dereference this pointer, so they may only run while a Recorded is alive.
Ledger* ledger = nullptr;

HDC WINAPI FakeCreateCompatibleDC(HDC dc)
{
    // On an injected failure the API's failure value is returned before any counter changes, so
    // only handles that really exist are counted.
    if (ledger->Fails("CreateCompatibleDC")) return nullptr;
    ++ledger->liveDcs;
    return CreateCompatibleDC(dc);
}
// The count drops whether or not the real delete succeeds.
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
    // A null return is the failure signal the routine has to notice.
    if (ledger->Fails("SelectObject")) return nullptr;
    return SelectObject(dc, object);
}
BOOL WINAPI FakeBitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop)
{
    if (ledger->Fails("BitBlt")) return FALSE;
    return BitBlt(d, x, y, w, h, s, sx, sy, rop);
}
// Every DeleteObject through here lowers liveObjects, whatever kind of object it deletes, so the
// count is a net figure over sections and regions.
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
    // Counts outstanding locks; each unlock lowers it, so 0 at the end means every lock was
    // undone.
    ++ledger->locks;
    return GlobalLock(block);
}
BOOL WINAPI FakeGlobalUnlock(HGLOBAL block) { --ledger->locks; return GlobalUnlock(block); }
HGLOBAL WINAPI FakeGlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags)
{
    if (ledger->Fails("GlobalReAlloc")) return nullptr;
    // Recorded only after the failure check, so a failed growth leaves no size behind.
    ledger->reallocSizes.push_back(size);
    return GlobalReAlloc(block, size, flags);
}
HGLOBAL WINAPI FakeGlobalFree(HGLOBAL block) { --ledger->liveBlocks; return GlobalFree(block); }
HRGN WINAPI FakeExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data)
{
    if (ledger->Fails("ExtCreateRegion")) return nullptr;
    ++ledger->liveObjects;
    // The number of rectangles in each region handed over; the tests bound each entry and sum
    // them.
    ledger->batchCounts.push_back(data->rdh.nCount);
    return ExtCreateRegion(xform, size, data);
}
int WINAPI FakeCombineRgn(HRGN d, HRGN a, HRGN b, int mode)
{
    if (ledger->Fails("CombineRgn")) return ERROR;
    return CombineRgn(d, a, b, mode);
}
int WINAPI FakeGetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits,
                         BITMAPINFO* info, UINT usage)
{
    // Zero scan lines is GetDIBits' failure result.
    if (ledger->Fails("GetDIBits")) return 0;
    return GetDIBits(dc, bitmap, start, lines, bits, info, usage);
}

// The table is filled by position, so each function must sit in the slot of the call it wraps.
const RegionCalls FakeCalls = {
    FakeCreateCompatibleDC, FakeDeleteDC,     FakeCreateDIBSection, FakeSelectObject,
    FakeBitBlt,             FakeDeleteObject, FakeGlobalAlloc,      FakeGlobalLock,
    FakeGlobalUnlock,       FakeGlobalReAlloc, FakeGlobalFree,      FakeExtCreateRegion,
    FakeCombineRgn,         FakeGetDIBits,
};

// Each Recorded brings a fresh ledger, so counters restart for every case. Its destructor clears
// the global pointer, so a second Recorded in the same scope would clear it for the first one too.
class Recorded {   // installs a ledger for one test
public:
    Recorded() { ledger = &m_ledger; }
    ~Recorded() { ledger = nullptr; }
    Ledger& operator*() { return m_ledger; }
    // This lets a test write recorded->calls and recorded->failAt.
    Ledger* operator->() { return &m_ledger; }

private:
    Ledger m_ledger;
};

// A checkered area of single kept pixels on magenta: runs = kept pixels.
Pixels Checkered(int width, int height)
{
    // Kept pixels are where x + y is even, and each has magenta beside it, so every kept pixel is
    // a run of its own: 60 x 100 gives 30 runs a row, 3,000 in all. Neighbouring rows are shifted,
    // so no row equals the row above. Red is always 0, so no kept pixel is magenta; x * 4 + y can
    // exceed 255 and spill into green.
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

// The routine's steps as plainly as they can be written: copy into a new bottom-up 32-bit DIB,
// test pixel by pixel (blue, green, red), one rectangle per run, a region per 2,000 rectangles
// joined with RGN_OR. Every region must hold the same pixels as this one. runsPerRow gets each
// image row's runs.
HRGN StepByStepRegion(HBITMAP bitmap, COLORREF key, COLORREF tolerance,
                      std::vector<std::vector<RECT>>* runsPerRow = nullptr)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP source{};
    GetObjectW(bitmap, sizeof source, &source);
    const LONG width = source.bmWidth, height = source.bmHeight;
    BITMAPINFO info{};
    // A positive height makes the copy bottom-up.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ dibBefore = SelectObject(dc, dib);
    HDC sourceDc = CreateCompatibleDC(dc);
    BITMAP dibInfo{};
    GetObjectW(dib, sizeof dibInfo, &dibInfo);
    // 32-bit rows are already a multiple of 4 bytes; for example, width 65 gives 260 bytes.
    const LONG rowBytes = (dibInfo.bmWidthBytes + 3) & ~3;
    HGDIOBJ sourceBefore = SelectObject(sourceDc, bitmap);
    // BitBlt converts whatever format the source has into the 32-bit copy.
    BitBlt(dc, 0, 0, width, height, sourceDc, 0, 0, SRCCOPY);
    // GDI may batch the copy, so it is flushed before the bits are read directly.
    GdiFlush();

    // The bounds are kept in memory byte order (blue, green, red), while a COLORREF holds red in
    // its low byte.
    const BYTE low[3] = {GetBValue(key), GetGValue(key), GetRValue(key)};
    // The sum is done in int and capped, so key 250 with tolerance 10 gives an upper bound of 255,
    // not 4 after wrapping.
    const BYTE high[3] = {BYTE(std::min(255, low[0] + GetBValue(tolerance))),
                          BYTE(std::min(255, low[1] + GetGValue(tolerance))),
                          BYTE(std::min(255, low[2] + GetRValue(tolerance)))};
    // Each channel range is inclusive on both ends; p[3], the alpha byte, is never tested.
    auto transparent = [&](const BYTE* p) {
        return p[0] >= low[0] && p[0] <= high[0] && p[1] >= low[1] && p[1] <= high[1] &&
               p[2] >= low[2] && p[2] <= high[2];
    };
    std::vector<RECT> batch;
    HRGN result = nullptr;
    // The bound starts at extreme values so min and max pull it in to the batch. The final flush
    // runs even with an empty batch, so result always comes from ExtCreateRegion, including when
    // no pixel was kept.
    auto flush = [&] {
        std::vector<BYTE> record(sizeof(RGNDATAHEADER) + sizeof(RECT) * batch.size());
        auto* data = reinterpret_cast<RGNDATA*>(record.data());
        data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(batch.size()), 0,
                     {0x7FFFFFFF, 0x7FFFFFFF, 0, 0}};
        for (const RECT& r : batch) {
            data->rdh.rcBound.left = std::min(data->rdh.rcBound.left, r.left);
            data->rdh.rcBound.top = std::min(data->rdh.rcBound.top, r.top);
            data->rdh.rcBound.right = std::max(data->rdh.rcBound.right, r.right);
            data->rdh.rcBound.bottom = std::max(data->rdh.rcBound.bottom, r.bottom);
        }
        if (!batch.empty()) std::memcpy(data->Buffer, batch.data(), sizeof(RECT) * batch.size());
        HRGN part = ExtCreateRegion(nullptr, DWORD(record.size()), data);
        if (result) {
            // The first part becomes the result; each later part is ORed in and then deleted.
            CombineRgn(result, result, part, RGN_OR);
            DeleteObject(part);
        } else {
            result = part;
        }
        batch.clear();
    };
    if (runsPerRow) runsPerRow->assign(height, {});
    // The copy is bottom-up, so image row 0 is the last memory row; the pointer starts there and
    // moves back one row per y.
    const BYTE* row = static_cast<const BYTE*>(bits) + ptrdiff_t(height - 1) * rowBytes;
    for (LONG y = 0; y < height; ++y, row -= rowBytes) {
        LONG x = 0;
        while (x < width) {
            const LONG x0 = x;
            while (x < width && !transparent(row + 4 * x)) ++x;
            if (x > x0) {
                batch.push_back(RECT{x0, y, x, y + 1});
                if (runsPerRow) (*runsPerRow)[y].push_back(batch.back());
                // Flushing at 2,000 keeps every region at or below 2,000 rectangles; 3,000 runs
                // are handed over as 2,000 and then 1,000.
                if (batch.size() == 2000) flush();
            }
            ++x;
        }
    }
    flush();
    // Selections are undone before the deletes, so the caller's bitmap is left free to be selected
    // again by the routine under test.
    SelectObject(sourceDc, sourceBefore);
    DeleteDC(sourceDc);
    SelectObject(dc, dibBefore);
    DeleteObject(dib);
    DeleteDC(dc);
    return result;
}

bool SameRuns(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
    return true;
}

// Rectangles once each row equal to the row above adds none: the runs of the other rows.
size_t JoinedRectangles(const std::vector<std::vector<RECT>>& runsPerRow)
{
    size_t count = 0;
    for (size_t y = 0; y < runsPerRow.size(); ++y)
        if (y == 0 || !SameRuns(runsPerRow[y], runsPerRow[y - 1])) count += runsPerRow[y].size();
    return count;
}

// Shapes for the table, 0xAARRGGBB words; kept pixels get colours of their own.
Pixels RoundedCorners(int width, int height, int radius)
{
    Pixels pixels(width, height, Magenta);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // dx and dy are how far a pixel lies outside the inner rectangle, and 0 inside it.
            // With radius 14, pixel (0, 0) has dx = dy = 14, and 392 > 196, so it stays magenta.
            const int dx = x < radius ? radius - x : x >= width - radius ? x - (width - 1 - radius) : 0;
            const int dy = y < radius ? radius - y : y >= height - radius ? y - (height - 1 - radius) : 0;
            if (dx * dx + dy * dy <= radius * radius)
                pixels.At(x, y) = 0xFF000000 | uint32_t((40 + x % 31) << 16 | (30 + y % 63) << 8 | 25);
        }
    return pixels;
}

// Bands of equal rows (some all key, some all kept), runs crossing the 64-pixel mask words.
Pixels Bands(int width, int height, std::mt19937& random)
{
    Pixels pixels(width, height, Magenta);
    std::vector<uint32_t> band(width);
    for (int y = 0; y < height; ++y) {
        // A new band starts at row 0 and then with chance 1 in 4 on each row; rows in between
        // repeat it, so runs of equal rows occur.
        if (y == 0 || random() % 4 == 0) {
            const int kind = random() % 5;
            for (int x = 0; x < width; ++x) {
                // Kind 0 is all key, kind 1 is all kept, and kinds 2 to 4 are stripes whose
                // divisor is drawn again for each pixel.
                const bool keep = kind == 0 ? false : kind == 1 ? true : (x / (1 + random() % 40)) % 2;
                // Key pixels keep a random alpha byte, so any alpha on a key pixel must still be
                // cut.
                band[x] = keep ? uint32_t(random()) : (uint32_t(random()) & 0xFF000000) | Magenta;
            }
        }
        for (int x = 0; x < width; ++x) pixels.At(x, y) = band[x];
    }
    return pixels;
}

// Colours close to a key range on every channel, with any alpha.
Pixels NearTheKey(int width, int height, COLORREF key, COLORREF tolerance, std::mt19937& random)
{
    Pixels pixels(width, height, 0);
    auto channel = [&](int k, int t) {
        // The picks are just below, at, in the middle of, at the top of, and just above the key
        // range, plus one random value. For red key 250 with tolerance 5 they are 249, 250, 252,
        // 255, 256 clamped to 255, and a random value.
        const int picks[] = {k - 1, k, k + t / 2, k + t, k + t + 1, int(random() % 256)};
        return uint32_t(std::clamp(picks[random() % 6], 0, 255));
    };
    for (uint32_t& word : pixels.words)
        word = uint32_t(random()) << 24 | channel(GetRValue(key), GetRValue(tolerance)) << 16 |
               channel(GetGValue(key), GetGValue(tolerance)) << 8 |
               channel(GetBValue(key), GetBValue(tolerance));
    return pixels;
}

// Row y equals row height - 1 - y: which end of memory is the top cannot be read off the rows.
Pixels MirroredRows(int width, int height, std::mt19937& random)
{
    Pixels pixels = NearTheKey(width, height, Magenta, 0, random);
    // With an odd height, the middle row keeps its own pixels.
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x) pixels.At(x, height - 1 - y) = pixels.At(x, y);
    return pixels;
}

// The first and last rows alike, the second and second last not.
Pixels AlikeEnds(int width, int height, std::mt19937& random)
{
    Pixels pixels = NearTheKey(width, height, Magenta, 0, random);
    for (int x = 0; x < width; ++x) pixels.At(x, height - 1) = pixels.At(x, 0);
    // Row 1 starts with a cut pixel and row height - 2 with a kept one, so those two rows always
    // differ while the end rows stay equal.
    pixels.At(0, 1) = Magenta;
    pixels.At(0, height - 2) = 0x00123456;
    return pixels;
}

}  // namespace

TEST(BitmapToRegionTest, GivesThePixelsOfThePlainStepsForEveryKindOfBitmap)
{
    struct Shape {
        const char* name;
        Pixels pixels;
        COLORREF key, tolerance;
    };
    // A fixed seed makes the same shapes on every run.
    std::mt19937 random(5);
    // The key range is red 250 to 255, green 10 to 40, and blue exactly 120.
    const COLORREF nearKey = RGB(250, 10, 120), span = RGB(5, 30, 0);
    const Shape shapes[] = {
        {"background with rounded corners", RoundedCorners(150, 90, 14), Magenta, 0},
        {"bands of equal rows", Bands(130, 80, random), Magenta, 0},
        {"colours near the key, with tolerance", NearTheKey(97, 61, nearKey, span, random), nearKey, span},
        {"colours near magenta", NearTheKey(64, 33, Magenta, 0, random), Magenta, 0},
        {"mirrored rows", MirroredRows(65, 40, random), Magenta, 0},
        {"alike ends", AlikeEnds(63, 41, random), Magenta, 0},
        {"checkered, 3,000 runs", Checkered(60, 100), Magenta, 0},
        {"one column", NearTheKey(1, 37, Magenta, 0, random), Magenta, 0},
        {"one row", NearTheKey(200, 1, Magenta, 0, random), Magenta, 0},
        {"all kept", Pixels(70, 20, 0x00102030), Magenta, 0},
        {"all key", Pixels(70, 20, Magenta), Magenta, 0},
    };
    const Kind kinds[] = {Kind::TopDown32, Kind::BottomUp32, Kind::Masks32, Kind::TopDown24,
                          Kind::BottomUp24, Kind::Bits16, Kind::Device};
    for (const Shape& shape : shapes) {
        for (Kind kind : kinds) {
            SCOPED_TRACE(std::string(shape.name) + ", " + KindName(kind));
            Object bitmap(MakeBitmap(shape.pixels, kind));
            ASSERT_NE(bitmap.Get(), nullptr);
            // Read before the routine runs, so the later comparison shows the bitmap was only
            // read.
            const std::vector<uint32_t> before = BitmapWords(bitmap.Bitmap(), shape.pixels);
            std::vector<std::vector<RECT>> runsPerRow;
            // Built before the ledger exists and with the real calls, so none of its handles
            // appear in the counts.
            Object expected(StepByStepRegion(bitmap.Bitmap(), shape.key, shape.tolerance, &runsPerRow));

            Recorded recorded;
            Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), shape.key, shape.tolerance));
            ASSERT_NE(region.Get(), nullptr);
            EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
            EXPECT_EQ(BitmapWords(bitmap.Bitmap(), shape.pixels), before);   // only read
            // Kinds read in place need no copy; every other kind makes exactly one DIB and one
            // BitBlt.
            EXPECT_EQ(recorded->calls["CreateDIBSection"], ReadInPlace(kind) ? 0 : 1);
            EXPECT_EQ(recorded->calls["BitBlt"], ReadInPlace(kind) ? 0 : 1);
            size_t handedOver = 0;
            for (DWORD count : recorded->batchCounts) {
                EXPECT_LE(count, 2000u);
                handedOver += count;
            }
            // The routine must hand over exactly the runs of rows that differ from the row above.
            EXPECT_EQ(handedOver, JoinedRectangles(runsPerRow));
            EXPECT_EQ(recorded->liveDcs, 0);
            EXPECT_EQ(recorded->liveObjects, 1);   // the result only
            EXPECT_EQ(recorded->liveBlocks, 0);
        }
    }
}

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
    // The region exists but holds no pixel.
    EXPECT_EQ(GetRgnBox(region.Region(), &box), NULLREGION);
}

TEST(BitmapToRegionTest, ReadsA24BitBitmapThroughTheCopy)
{
    Pixels pixels(4, 4, 0x00336699);
    pixels.At(0, 0) = pixels.At(3, 3) = pixels.At(1, 2) = Magenta;
    Object deep(MakeBitmap(pixels, Kind::TopDown32)), shallow(MakeBitmap(pixels, Kind::TopDown24));
    Object fromDeep(BitmapToRegion(deep.Bitmap(), Magenta, 0));
    Object fromShallow(BitmapToRegion(shallow.Bitmap(), Magenta, 0));
    ASSERT_NE(fromShallow.Get(), nullptr);
    EXPECT_TRUE(EqualRgn(fromDeep.Region(), fromShallow.Region()));
    // (1, 2) was magenta and is cut; (2, 1) kept the fill colour.
    EXPECT_FALSE(PtInRegion(fromShallow.Region(), 1, 2));
    EXPECT_TRUE(PtInRegion(fromShallow.Region(), 2, 1));
}

TEST(BitmapToRegionTest, NoRegionWithoutABitmap)
{
    EXPECT_EQ(BitmapToRegion(nullptr, Magenta, 0), nullptr);
    Object brush(CreateSolidBrush(RGB(1, 2, 3)));
    // A handle that is not a bitmap gives null as well.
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

    // A header of 32 bytes plus 16 per RECT. There are 19 sizes, from 200 to 2,000 rectangles in
    // steps of 100, so the second batch of 1,000 fits without growing again.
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
    // Even x gives 101 lone kept pixels in one row of 202.
    for (int x = 0; x < 202; x += 2) pixels.At(x, 0) = 0;
    Object bitmap(MakeBitmap(pixels));
    Recorded recorded;
    Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    // The block grows to 200 rectangles before the 101st run is stored, and there is only one
    // growth.
    EXPECT_EQ(recorded->reallocSizes, (std::vector<SIZE_T>{32 + 16 * 200}));
    EXPECT_EQ(recorded->batchCounts, (std::vector<DWORD>{101}));
}

TEST(BitmapToRegionTest, AnyFailedStepCleansUpAndGivesNoRegion)
{
    // A 32-bit section is read in place: no DIB, second context or copy to fail there.
    struct Case { const char* call; int at; Kind kind; };
    const Case cases[] = {
        {"CreateCompatibleDC", 1, Kind::TopDown32}, {"SelectObject", 1, Kind::TopDown32},
        {"GlobalAlloc", 1, Kind::TopDown32},        {"GlobalLock", 1, Kind::TopDown32},
        {"GlobalLock", 2, Kind::TopDown32},         {"GlobalReAlloc", 1, Kind::TopDown32},
        {"GlobalReAlloc", 5, Kind::TopDown32},      {"ExtCreateRegion", 1, Kind::TopDown32},
        {"ExtCreateRegion", 2, Kind::TopDown32},    {"CombineRgn", 1, Kind::TopDown32},
        {"CreateCompatibleDC", 1, Kind::TopDown24}, {"CreateCompatibleDC", 2, Kind::TopDown24},
        {"CreateDIBSection", 1, Kind::TopDown24},   {"SelectObject", 1, Kind::TopDown24},
        {"SelectObject", 2, Kind::TopDown24},       {"BitBlt", 1, Kind::TopDown24},
        {"GlobalAlloc", 1, Kind::TopDown24},        {"GlobalLock", 1, Kind::TopDown24},
        {"GlobalLock", 2, Kind::TopDown24},         {"GlobalReAlloc", 1, Kind::TopDown24},
        {"GlobalReAlloc", 5, Kind::TopDown24},      {"ExtCreateRegion", 1, Kind::TopDown24},
        {"ExtCreateRegion", 2, Kind::TopDown24},    {"CombineRgn", 1, Kind::TopDown24},
    };
    Object deep(MakeBitmap(Checkered(60, 100), Kind::TopDown32));
    Object shallow(MakeBitmap(Checkered(60, 100), Kind::TopDown24));
    for (const Case& c : cases) {
        // Each case has its own Recorded, so counters and the failure setting start fresh.
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.at) + ", " + KindName(c.kind));
        Recorded recorded;
        recorded->failCall = c.call;
        recorded->failAt = c.at;
        HBITMAP bitmap = c.kind == Kind::TopDown32 ? deep.Bitmap() : shallow.Bitmap();
        EXPECT_EQ(BitmapToRegion(FakeCalls, bitmap, Magenta, 0), nullptr);
        // At least failAt calls of that name show the injected failure was really reached, not
        // skipped by an earlier exit.
        EXPECT_GE(recorded->calls[c.call], c.at);   // the failure did happen
        EXPECT_EQ(recorded->liveDcs, 0);
        // With no region returned, every DC, DIB, region and memory block made before the failure
        // must be gone.
        EXPECT_EQ(recorded->liveObjects, 0);
        EXPECT_EQ(recorded->liveBlocks, 0);
        EXPECT_EQ(recorded->locks, 0);
    }
    // both bitmaps are still free to be selected and read
    Object expected(RegionOfRuns(CheckeredRuns(60, 100)));
    // A bitmap left selected in a leaked DC could not be read here, so this checks the cleanup
    // too.
    for (const Object* bitmap : {&deep, &shallow}) {
        Object region(BitmapToRegion(bitmap->Bitmap(), Magenta, 0));
        EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
    }
}

TEST(BitmapToRegionTest, RowOrderThatCannotBeReadFallsBackToTheCopy)
{
    // Rows 0 and 99 differ, so the order is read through GetDIBits; when that fails, the copy
    // still gives the region.
    Object bitmap(MakeBitmap(Checkered(60, 100), Kind::BottomUp32));
    Recorded recorded;
    recorded->failCall = "GetDIBits";
    recorded->failAt = 1;
    Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    Object expected(RegionOfRuns(CheckeredRuns(60, 100)));
    EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
    EXPECT_EQ(recorded->calls["GetDIBits"], 1);
    // One BitBlt shows that the copy was made after GetDIBits failed.
    EXPECT_EQ(recorded->calls["BitBlt"], 1);
    EXPECT_EQ(recorded->liveDcs, 0);
    EXPECT_EQ(recorded->liveObjects, 1);
}

TEST(BitmapToRegionTest, RowEqualToARowAlreadyHandedOverIsAddedAgain)
{
    // Rows A, A, B, B of 1,000 runs each: the second A joins the first, the first B fills the
    // batch to 2,000 and is handed over, so the second B must bring rectangles of its own.
    Pixels pixels(2000, 4, Magenta);
    for (int x = 0; x < 2000; x += 2) {
        // Rows 0 and 1 keep even columns and rows 2 and 3 keep odd columns: 1,000 runs per row.
        pixels.At(x, 0) = pixels.At(x, 1) = 0x00000001;
        pixels.At(x + 1, 2) = pixels.At(x + 1, 3) = 0x00000002;
    }
    Object bitmap(MakeBitmap(pixels, Kind::TopDown32));
    Recorded recorded;
    Object region(BitmapToRegion(FakeCalls, bitmap.Bitmap(), Magenta, 0));
    ASSERT_NE(region.Get(), nullptr);
    Object expected(StepByStepRegion(bitmap.Bitmap(), Magenta, 0));
    EXPECT_TRUE(EqualRgn(region.Region(), expected.Region()));
    // Joining only runs of rows not yet handed over gives batches of 2,000 and then 1,000.
    EXPECT_EQ(recorded->batchCounts, (std::vector<DWORD>{2000, 1000}));
}

TEST(BitmapToRegionTest, BitmapSelectedElsewhereGivesNoRegion)
{
    Object bitmap(MakeBitmap(Pixels(4, 4, 0)));
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(holder, bitmap.Get());
    // The bitmap is already selected into holder, so the routine cannot select it and must give
    // null.
    EXPECT_EQ(BitmapToRegion(bitmap.Bitmap(), Magenta, 0), nullptr);
    // The bitmap is deselected before holder is deleted, so Object can still delete it.
    SelectObject(holder, previous);
    DeleteDC(holder);
}
