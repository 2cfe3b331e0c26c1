// Collects the kept runs of each row as rectangles in a region data block and turns them into
// a region in batches. A 32-bit DIB section is read where it lies; any other bitmap is first
// copied into one.
#include "gui/graphics/BitmapToRegion.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gui/graphics/KeyRows.h"

namespace {

constexpr DWORD FirstCapacity = 100;    // rectangles
constexpr DWORD CapacityStep = 100;
constexpr DWORD RectsPerBatch = 2000;

SIZE_T BlockSize(DWORD capacity)
{
    return sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<SIZE_T>(capacity);
}

// Owners that free through the calls that made their handles.
class MemDc {
public:
    MemDc(const RegionCalls& calls, HDC dc) : m_calls(calls), m_dc(dc) {}
    ~MemDc() { if (m_dc) m_calls.DeleteDC(m_dc); }
    MemDc(const MemDc&) = delete;
    MemDc& operator=(const MemDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    const RegionCalls& m_calls;
    HDC m_dc;
};

class GdiObject {
public:
    GdiObject(const RegionCalls& calls, HGDIOBJ object) : m_calls(calls), m_object(object) {}
    ~GdiObject() { if (m_object) m_calls.DeleteObject(m_object); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ Get() const { return m_object; }
    HGDIOBJ Release() { return std::exchange(m_object, nullptr); }
    void Reset(HGDIOBJ object)
    {
        if (m_object) m_calls.DeleteObject(m_object);
        m_object = object;
    }

private:
    const RegionCalls& m_calls;
    HGDIOBJ m_object;
};

// Selects an object into a DC for the guard's lifetime (declare it after the object).
class Selection {
public:
    Selection(const RegionCalls& calls, HDC dc, HGDIOBJ object)
        : m_calls(calls), m_dc(dc), m_previous(calls.SelectObject(dc, object))
    {
    }
    ~Selection() { if (Selected()) m_calls.SelectObject(m_dc, m_previous); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool Selected() const { return m_previous && m_previous != HGDI_ERROR; }

private:
    const RegionCalls& m_calls;
    HDC m_dc;
    HGDIOBJ m_previous;
};

// The RGNDATA record in one movable global block, kept locked while rectangles are added.
class RegionData {
public:
    explicit RegionData(const RegionCalls& calls) : m_calls(calls) {}
    ~RegionData()
    {
        if (m_data) m_calls.GlobalUnlock(m_block);
        if (m_block) m_calls.GlobalFree(m_block);
    }
    RegionData(const RegionData&) = delete;
    RegionData& operator=(const RegionData&) = delete;

    bool Open()
    {
        m_block = m_calls.GlobalAlloc(GMEM_MOVEABLE, BlockSize(m_capacity));
        if (!m_block || !Lock()) return false;
        RGNDATAHEADER& header = Header();
        header.dwSize = sizeof(RGNDATAHEADER);
        header.iType = RDH_RECTANGLES;
        header.nRgnSize = 0;
        Empty();
        return true;
    }

    bool Add(const RECT& rect)
    {
        if (Header().nCount == m_capacity && !Grow()) return false;
        RGNDATAHEADER& header = Header();
        reinterpret_cast<RECT*>(m_data->Buffer)[header.nCount++] = rect;
        RECT& bound = header.rcBound;
        bound.left = std::min(bound.left, rect.left);
        bound.top = std::min(bound.top, rect.top);
        bound.right = std::max(bound.right, rect.right);
        bound.bottom = std::max(bound.bottom, rect.bottom);
        return true;
    }

    DWORD Count() { return Header().nCount; }
    unsigned Flushes() const { return m_flushes; }

    // The rectangles [first, first + count) of this batch reach down to `bottom` now.
    void Lower(DWORD first, DWORD count, LONG bottom)
    {
        RECT* rects = reinterpret_cast<RECT*>(m_data->Buffer) + first;
        for (DWORD i = 0; i < count; ++i) rects[i].bottom = bottom;
        if (count > 0) Header().rcBound.bottom = std::max(Header().rcBound.bottom, bottom);
    }

    // Joins the rectangles so far to the result and starts an empty batch.
    bool Flush(GdiObject& result)
    {
        HRGN batch = m_calls.ExtCreateRegion(nullptr, static_cast<DWORD>(BlockSize(m_capacity)),
                                             m_data);
        if (!batch) return false;
        if (result.Get()) {
            const int joined = m_calls.CombineRgn(static_cast<HRGN>(result.Get()),
                                                  static_cast<HRGN>(result.Get()), batch, RGN_OR);
            m_calls.DeleteObject(batch);
            if (joined == ERROR) return false;
        } else {
            result.Reset(batch);
        }
        Empty();
        ++m_flushes;
        return true;
    }

private:
    RGNDATAHEADER& Header() { return m_data->rdh; }

    void Empty()
    {
        Header().nCount = 0;
        Header().rcBound = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    }

    bool Lock()
    {
        m_data = static_cast<RGNDATA*>(m_calls.GlobalLock(m_block));
        return m_data != nullptr;
    }

    bool Grow()
    {
        m_calls.GlobalUnlock(m_block);
        m_data = nullptr;
        // The old block stays ours until the new one is known good.
        HGLOBAL grown = m_calls.GlobalReAlloc(m_block, BlockSize(m_capacity + CapacityStep),
                                              GMEM_MOVEABLE);
        if (!grown) return false;
        m_block = grown;
        m_capacity += CapacityStep;
        return Lock();
    }

    const RegionCalls& m_calls;
    HGLOBAL m_block = nullptr;
    RGNDATA* m_data = nullptr;   // while locked
    DWORD m_capacity = FirstCapacity;
    unsigned m_flushes = 0;
};

keyrows::KeyRange RangeOf(COLORREF key, COLORREF tolerance)
{
    const BYTE keys[3] = {GetBValue(key), GetGValue(key), GetRValue(key)};
    const BYTE spans[3] = {GetBValue(tolerance), GetGValue(tolerance), GetRValue(tolerance)};
    keyrows::KeyRange range{{0, 0, 0, 0}, {255, 255, 255, 255}};   // any fourth byte
    for (int c = 0; c < 3; ++c) {
        range.low[c] = keys[c];
        range.high[c] = static_cast<BYTE>(std::min(255, keys[c] + spans[c]));   // no wrap-around
    }
    return range;
}

// Rows of 32-bit pixels: image row y starts at top + y * step.
struct PixelRows {
    const BYTE* top;
    ptrdiff_t step;
    LONG width, height;

    const BYTE* Row(LONG y) const { return top + y * step; }
};

// The first pixel from x on whose mask bit is `value`; width when there is none.
LONG NextWithBit(const std::vector<uint64_t>& mask, LONG x, LONG width, bool value)
{
    constexpr LONG Bits = keyrows::WordBits;
    while (x < width) {
        const uint64_t word = value ? mask[x / Bits] : ~mask[x / Bits];
        const uint64_t ahead = word >> (x % Bits);
        if (ahead) return std::min<LONG>(width, x + __builtin_ctzll(ahead));
        x = (x / Bits + 1) * Bits;
    }
    return width;
}

// Adds each row's runs of kept pixels as rectangles; a row that keeps the same pixels as the
// row above lowers that row's rectangles instead, while they are still in the block. False
// when the block could not take them.
bool CollectRuns(const PixelRows& rows, const keyrows::KeyRange& range, RegionData& data,
                 GdiObject& result)
{
    std::vector<uint64_t> cut(keyrows::MaskWords(rows.width)), above(cut.size());
    DWORD aboveFirst = 0, aboveCount = 0;   // the rectangles of the row above
    unsigned aboveFlushes = 0;              // none of them handed over while this is current
    for (LONG y = 0; y < rows.height; ++y) {
        keyrows::CutMask(rows.Row(y), rows.width, range, cut.data());
        if (y > 0 && cut == above && data.Flushes() == aboveFlushes) {
            data.Lower(aboveFirst, aboveCount, y + 1);
            continue;
        }
        aboveFlushes = data.Flushes();
        aboveFirst = data.Count();
        for (LONG x = 0; x < rows.width;) {
            const LONG start = NextWithBit(cut, x, rows.width, false);
            if (start == rows.width) break;
            x = NextWithBit(cut, start, rows.width, true);
            if (!data.Add(RECT{start, y, x, y + 1})) return false;
            if (data.Count() == RectsPerBatch && !data.Flush(result)) return false;
        }
        aboveCount = data.Count() - aboveFirst;   // read only while no flush came since
        std::swap(cut, above);
    }
    return true;
}

HRGN RegionOfRows(const RegionCalls& calls, const PixelRows& rows, const keyrows::KeyRange& range)
{
    RegionData data(calls);
    if (!data.Open()) return nullptr;
    GdiObject result(calls, nullptr);
    if (!CollectRuns(rows, range, data, result)) return nullptr;
    if (!data.Flush(result)) return nullptr;   // the rest, also when there is none
    return static_cast<HRGN>(result.Release());
}

// A 32-bit DIB section of plain blue, green, red bytes, whose pixels can be read where they lie.
std::optional<DIBSECTION> OwnPixels(HBITMAP bitmap)
{
    DIBSECTION dib{};
    if (GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib) return std::nullopt;   // not a DIB
    if (!dib.dsBm.bmBits || dib.dsBmih.biBitCount != 32 || dib.dsBmih.biCompression != BI_RGB)
        return std::nullopt;
    return dib;
}

bool SameColours(const BYTE* a, const BYTE* b, LONG width)
{
    for (LONG x = 0; x < width; ++x, a += 4, b += 4)
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
    return true;
}

// GetObject gives a top-down section a positive height too, so the order is read off the
// pixels: rows that are alike from both ends give the same runs either way, and the first pair
// that differs is told apart by the image row GetDIBits reads. Nothing when that read fails.
std::optional<PixelRows> RowsInPlace(const RegionCalls& calls, HDC dc, HBITMAP bitmap,
                                     const DIBSECTION& dib)
{
    const LONG width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
    const ptrdiff_t stride = ptrdiff_t(width) * 4;
    const auto* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
    const PixelRows topDown{bits, stride, width, height};
    const PixelRows bottomUp{bits + (height - 1) * stride, -stride, width, height};
    LONG y = 0;
    while (y < height - 1 - y && SameColours(topDown.Row(y), bottomUp.Row(y), width)) ++y;
    if (y >= height - 1 - y) return topDown;   // the same rows both ways

    std::vector<BYTE> line(size_t(width) * 4);
    BITMAPINFO request{};
    request.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // asked bottom-up, scan line 0 is the image's last row
    if (calls.GetDIBits(dc, bitmap, UINT(height - 1 - y), 1, line.data(), &request,
                        DIB_RGB_COLORS) != 1)
        return std::nullopt;
    if (SameColours(line.data(), topDown.Row(y), width)) return topDown;
    if (SameColours(line.data(), bottomUp.Row(y), width)) return bottomUp;
    return std::nullopt;
}

// The bitmap copied into a new bottom-up 32-bit DIB section, so any format reads as 32-bit
// pixels (blue, green, red, fourth byte).
HRGN RegionOfCopy(const RegionCalls& calls, HDC dc, HBITMAP bitmap,
                  const keyrows::KeyRange& range)
{
    BITMAP source{};
    if (!GetObjectW(bitmap, sizeof source, &source)) return nullptr;
    const LONG width = source.bmWidth, height = source.bmHeight;

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    GdiObject dib(calls, calls.CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.Get() || !bits) return nullptr;
    Selection dibSelected(calls, dc, dib.Get());
    if (!dibSelected.Selected()) return nullptr;

    MemDc sourceDc(calls, calls.CreateCompatibleDC(dc));
    if (!sourceDc.Get()) return nullptr;
    BITMAP dibInfo{};
    GetObjectW(dib.Get(), sizeof dibInfo, &dibInfo);
    const LONG rowBytes = (dibInfo.bmWidthBytes + 3) & ~3;

    // A bitmap selected elsewhere, or a failed copy, would scan a black DIB: no region then.
    Selection sourceSelected(calls, sourceDc.Get(), bitmap);
    if (!sourceSelected.Selected()) return nullptr;
    if (!calls.BitBlt(dc, 0, 0, width, height, sourceDc.Get(), 0, 0, SRCCOPY)) return nullptr;
    GdiFlush();   // the copy lands in the DIB's bits before they are read

    // The DIB is bottom-up: image row 0 is the last row in memory.
    const auto* last = static_cast<const BYTE*>(bits) + ptrdiff_t(height - 1) * rowBytes;
    return RegionOfRows(calls, PixelRows{last, -ptrdiff_t(rowBytes), width, height}, range);
}

}  // namespace

const RegionCalls& SystemRegionCalls()
{
    static const RegionCalls calls = {
        ::CreateCompatibleDC, ::DeleteDC,     ::CreateDIBSection, ::SelectObject,
        ::BitBlt,             ::DeleteObject, ::GlobalAlloc,      ::GlobalLock,
        ::GlobalUnlock,       ::GlobalReAlloc, ::GlobalFree,      ::ExtCreateRegion,
        ::CombineRgn,         ::GetDIBits,
    };
    return calls;
}

HRGN BitmapToRegion(HBITMAP bitmap, COLORREF key, COLORREF tolerance)
{
    return BitmapToRegion(SystemRegionCalls(), bitmap, key, tolerance);
}

HRGN BitmapToRegion(const RegionCalls& calls, HBITMAP bitmap, COLORREF key, COLORREF tolerance)
{
    if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return nullptr;
    const keyrows::KeyRange range = RangeOf(key, tolerance);
    MemDc dc(calls, calls.CreateCompatibleDC(nullptr));
    if (!dc.Get()) return nullptr;
    if (const auto dib = OwnPixels(bitmap)) {
        {   // read in place or not, a bitmap selected elsewhere gives no region
            Selection selected(calls, dc.Get(), bitmap);
            if (!selected.Selected()) return nullptr;
        }
        if (const auto rows = RowsInPlace(calls, dc.Get(), bitmap, *dib)) {
            GdiFlush();   // drawing still queued lands in the bits before they are read
            return RegionOfRows(calls, *rows, range);
        }
    }
    return RegionOfCopy(calls, dc.Get(), bitmap, range);
}
