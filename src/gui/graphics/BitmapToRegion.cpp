// Collects the kept runs of each row as one-row rectangles in a region data block and turns
// them into a region in batches.
#include "gui/graphics/BitmapToRegion.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
};

struct KeyRange {
    BYTE low[3], high[3];   // blue, green, red

    KeyRange(COLORREF key, COLORREF tolerance)
    {
        const BYTE keys[3] = {GetBValue(key), GetGValue(key), GetRValue(key)};
        const BYTE spans[3] = {GetBValue(tolerance), GetGValue(tolerance), GetRValue(tolerance)};
        for (int c = 0; c < 3; ++c) {
            low[c] = keys[c];
            high[c] = static_cast<BYTE>(std::min(255, keys[c] + spans[c]));   // no wrap-around
        }
    }

    bool Cuts(const BYTE* pixel) const
    {
        return pixel[0] >= low[0] && pixel[0] <= high[0] && pixel[1] >= low[1] &&
               pixel[1] <= high[1] && pixel[2] >= low[2] && pixel[2] <= high[2];
    }
};

// Adds each row's runs of kept pixels; false when the block could not take them.
bool CollectRuns(const BYTE* bits, LONG width, LONG height, LONG rowBytes, const KeyRange& range,
                 RegionData& data, GdiObject& result)
{
    // The DIB is bottom-up: image row 0 is the last row in memory.
    const BYTE* row = bits + static_cast<ptrdiff_t>(height - 1) * rowBytes;
    for (LONG y = 0; y < height; ++y, row -= rowBytes) {
        for (LONG x = 0; x < width; ++x) {   // the ++x steps past the pixel that ended a run
            const LONG start = x;
            while (x < width && !range.Cuts(row + 4 * x)) ++x;
            if (x == start) continue;
            if (!data.Add(RECT{start, y, x, y + 1})) return false;
            if (data.Count() == RectsPerBatch && !data.Flush(result)) return false;
        }
    }
    return true;
}

}  // namespace

const RegionCalls& SystemRegionCalls()
{
    static const RegionCalls calls = {
        ::CreateCompatibleDC, ::DeleteDC,     ::CreateDIBSection, ::SelectObject,
        ::BitBlt,             ::DeleteObject, ::GlobalAlloc,      ::GlobalLock,
        ::GlobalUnlock,       ::GlobalReAlloc, ::GlobalFree,      ::ExtCreateRegion,
        ::CombineRgn,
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
    MemDc dc(calls, calls.CreateCompatibleDC(nullptr));
    if (!dc.Get()) return nullptr;
    BITMAP source{};
    if (!GetObjectW(bitmap, sizeof source, &source)) return nullptr;
    const LONG width = source.bmWidth, height = source.bmHeight;

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    GdiObject dib(calls, calls.CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.Get() || !bits) return nullptr;
    Selection dibSelected(calls, dc.Get(), dib.Get());
    if (!dibSelected.Selected()) return nullptr;

    MemDc sourceDc(calls, calls.CreateCompatibleDC(dc.Get()));
    if (!sourceDc.Get()) return nullptr;
    BITMAP dibInfo{};
    GetObjectW(dib.Get(), sizeof dibInfo, &dibInfo);
    const LONG rowBytes = (dibInfo.bmWidthBytes + 3) & ~3;

    // A bitmap selected elsewhere, or a failed copy, would scan a black DIB: no region then.
    Selection sourceSelected(calls, sourceDc.Get(), bitmap);
    if (!sourceSelected.Selected()) return nullptr;
    if (!calls.BitBlt(dc.Get(), 0, 0, width, height, sourceDc.Get(), 0, 0, SRCCOPY))
        return nullptr;
    GdiFlush();   // the copy lands in the DIB's bits before they are read

    RegionData data(calls);
    if (!data.Open()) return nullptr;
    GdiObject result(calls, nullptr);
    const KeyRange range(key, tolerance);
    if (!CollectRuns(static_cast<const BYTE*>(bits), width, height, rowBytes, range, data, result))
        return nullptr;
    if (!data.Flush(result)) return nullptr;   // the rest, also when there is none
    return static_cast<HRGN>(result.Release());
}
