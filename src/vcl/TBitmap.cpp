// TBitmap on DIB sections: sizing, format conversion, handles, scan lines and its canvas.
#include "vcl/TBitmap.h"

#include <algorithm>
#include <cstring>

#include "vcl/Exception.h"

namespace {

// Upper bound on colour-table entries; 256 is what an 8-bit DIB can index.
constexpr int MaxColors = 256;

// Header and colour table side by side, so it can be passed to GDI as a BITMAPINFO. With
// BI_BITFIELDS, the first three colour slots carry the masks.
struct DibInfo {   // a BITMAPINFO with room for masks or a full colour table
    BITMAPINFOHEADER header;
    RGBQUAD colors[MaxColors];
};

// Reads the 20 entries of the stock default palette and returns entries first to first+count-1 as
// RGBQUADs, with red and blue swapped into DIB order. The callers' ranges, 0 to 19, stay inside
// those 20 entries.
std::vector<RGBQUAD> DefaultColors(int first, int count)
{
    PALETTEENTRY entries[20] = {};
    GetPaletteEntries(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 20, entries);
    std::vector<RGBQUAD> colors;
    for (int i = first; i < first + count; ++i)
        colors.push_back(RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
    return colors;
}

// The 20 system colours around a 6x6x6 colour cube; unused entries stay black.
std::vector<RGBQUAD> EightBitPalette()
{
    // The size works out to 10 low system colours plus 216 cube colours, which is 226. The resize
    // pads this to 246 with black, and the 10 upper system colours make 256.
    std::vector<RGBQUAD> colors = DefaultColors(0, 10);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colors.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
    colors.resize(MaxColors - 10);
    std::vector<RGBQUAD> upper = DefaultColors(10, 10);
    colors.insert(colors.end(), upper.begin(), upper.end());
    return colors;
}

// Row size in bytes, rounded up to whole 32-bit words. Width 3 at 24 bits gives (72 + 31) / 32 = 3
// words, so 12 bytes. Width 10 at 1 bit gives 41 / 32 = 1 word, so 4 bytes.
int Stride(int width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// GetObject answers a positive height for top-down DIB sections too, so the row order is
// found by asking GDI for the bottom row before and after a change of the first byte in
// memory: only when the first byte lies in the bottom row does that row change.
bool IsBottomUp(HBITMAP handle, const DIBSECTION& dib)
{
    int height = dib.dsBm.bmHeight;
    // With fewer than two rows, both row orders address the same memory, so either answer is
    // right.
    if (height < 2)
        return true;
    DibInfo info{};
    info.header = dib.dsBmih;
    info.header.biHeight = height;
    info.header.biSizeImage = 0;
    if (dib.dsBmih.biCompression == BI_BITFIELDS)
        std::memcpy(info.colors, dib.dsBitfields, sizeof dib.dsBitfields);
    const size_t rowBytes = size_t(Stride(dib.dsBm.bmWidth, dib.dsBmih.biBitCount));
    std::vector<uint8_t> before(rowBytes), after(rowBytes);
    auto* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
    UniqueMemDc dc(CreateCompatibleDC(nullptr));
    auto readBottomRow = [&](std::vector<uint8_t>& row) {
        DibInfo request = info;   // GetDIBits may write the colour table back
        return GetDIBits(dc.Get(), handle, 0, 1, row.data(), reinterpret_cast<BITMAPINFO*>(&request),
                         DIB_RGB_COLORS) == 1;
    };
    // Pending GDI drawing must land in memory before the bytes are read or changed directly.
    GdiFlush();
    if (!readBottomRow(before))
        return true;
    const uint8_t saved = bits[0];
    // The bitwise complement always differs from the saved byte, so a row holding it must read
    // back differently.
    bits[0] = uint8_t(~saved);
    const bool read = readBottomRow(after);
    // The byte is restored before the result is judged, so the pixels end up as they were. A
    // failed second read also counts as bottom-up.
    bits[0] = saved;
    return !read || before != after;
}

}  // namespace

// The canvas of a bitmap: a memory DC with the bitmap selected, made on first use and freed
// whenever the bitmap's handle is given out or replaced.
class TBitmap::BitmapCanvas : public TCanvas {
public:
    explicit BitmapCanvas(TBitmap* bitmap) : m_bitmap(bitmap) {}
    // Frees the DC the canvas owns. The base TCanvas destructor only lets go of a DC.
    ~BitmapCanvas() override { FreeContext(); }

    void FreeContext()
    {
        if (!m_dc)
            return;
        SetHandle(nullptr);   // deselects font and brush first
        // The DC's original bitmap goes back before the DC is deleted, which leaves the DIB
        // selected nowhere and free to be selected elsewhere.
        if (m_oldBitmap)
            SelectObject(m_dc.Get(), m_oldBitmap);
        m_oldBitmap = nullptr;
        m_dc.Reset();
    }

protected:
    void CreateHandle() override
    {
        UniqueMemDc dc(CreateCompatibleDC(nullptr));
        if (!dc)
            throw EOutOfResources(L"Out of system resources");
        // An empty bitmap gets a memory DC with nothing of its own selected.
        if (HBITMAP bitmap = m_bitmap->m_image.handle.Get()) {
            m_oldBitmap = SelectObject(dc.Get(), bitmap);
            // SelectObject fails when the DIB is still selected in another DC. The local DC is
            // then freed by its owner as the exception leaves.
            if (!m_oldBitmap || m_oldBitmap == HGDI_ERROR) {
                m_oldBitmap = nullptr;
                throw EInvalidGraphicOperation(L"Bitmap is selected into another device context");
            }
        }
        m_dc = std::move(dc);
        SetHandle(m_dc.Get());
    }

private:
    TBitmap* m_bitmap;
    UniqueMemDc m_dc;
    // The bitmap that the memory DC held before ours was selected; null whenever no DC exists.
    HGDIOBJ m_oldBitmap = nullptr;
};

// The DIB layout starts out as 32 bits per pixel, to match m_pixelFormat's pfDevice.
TBitmap::TBitmap() : m_format(FormatFor(pfDevice)) {}

TBitmap::~TBitmap()
{
    m_canvas.reset();   // out of the DC before the DIB goes
}

void TBitmap::Assign(TPersistent* source)
{
    if (source == this)
        return;
    if (!source) {
        SetEmptyImage();
        m_pixelFormat = pfDevice;
        m_format = FormatFor(pfDevice);
        Changed();
        return;
    }
    auto* other = dynamic_cast<TBitmap*>(source);
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    Image copy;
    // The copy is built before anything here changes, so a failing CreateImage leaves this bitmap
    // as it was. Row maps rows through each image's own bottomUp, so a top-down adopted source
    // still lands in the right rows of the bottom-up copy.
    if (!other->GetEmpty() && other->m_image.bits) {
        copy = CreateImage(other->m_format, other->m_width, other->m_height);
        GdiFlush();
        int bytes = Stride(other->m_width, other->m_format.bitCount);
        for (int y = 0; y < other->m_height; ++y)
            std::memcpy(copy.Row(y, other->m_height), other->m_image.Row(y, other->m_height), size_t(bytes));
    }
    // The old DIB has to leave the canvas DC before the assignment below frees it.
    FreeContext();
    m_image = std::move(copy);
    m_width = other->m_width;
    m_height = other->m_height;
    m_format = other->m_format;
    m_pixelFormat = other->m_pixelFormat;
    m_alphaFormat = other->m_alphaFormat;
    m_transparentMode = other->m_transparentMode;
    m_transparentColor = other->m_transparentColor;
    Changed();
}

void TBitmap::SetWidth(int width)
{
    SetSize(width, m_height);
}

void TBitmap::SetHeight(int height)
{
    SetSize(m_width, height);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size returns without firing OnChange.
    if (width == m_width && height == m_height)
        return;
    Image next;
    // With either dimension 0, next stays empty: no handle and no bits, but m_format is kept.
    if (width > 0 && height > 0) {
        next = CreateImage(m_format, width, height);
        // The new image is filled entirely first. Only the overlap with the old image is then
        // copied over, so new areas keep the brush colour.
        FillWithBrush(next, width, height);
        GdiFlush();
        if (m_image.bits && m_format.bitCount % 8 == 0) {
            int rows = std::min(height, m_height);
            // The overlap width in bytes. Going from width 10 to width 5 at 24 bits copies 5 * 3 =
            // 15 bytes per row.
            size_t bytes = size_t(std::min(width, m_width)) * m_format.bitCount / 8;
            for (int y = 0; y < rows; ++y)
                std::memcpy(next.Row(y, height), m_image.Row(y, m_height), bytes);
        } else if (m_image.bits) {   // 1 and 4 bits per pixel: let GDI copy the old part
            // The old bitmap must leave the canvas DC before it can be selected into the source
            // DC.
            FreeContext();
            UniqueMemDc from(CreateCompatibleDC(nullptr)), to(CreateCompatibleDC(nullptr));
            ScopedSelect fromBitmap(from.Get(), m_image.handle.Get());
            ScopedSelect toBitmap(to.Get(), next.handle.Get());
            BitBlt(to.Get(), 0, 0, std::min(width, m_width), std::min(height, m_height),
                   from.Get(), 0, 0, SRCCOPY);
            GdiFlush();
        }
    }
    FreeContext();
    m_image = std::move(next);
    m_width = width;
    m_height = height;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == m_pixelFormat)
        return;
    // Values outside the enum are refused along with pfCustom. Adopted DIBs are the only way to
    // reach pfCustom.
    if (format == pfCustom || format < pfDevice || format > pfCustom)
        throw EInvalidGraphic(L"Invalid pixel format");
    DibFormat next = FormatFor(format);
    if (m_image.bits) {
        // Convert reads m_width and m_height, which are still the current size. The new image is
        // made before FreeContext, so an allocation failure changes nothing.
        Image image = CreateImage(next, m_width, m_height);
        FreeContext();
        Convert(m_image, m_format, image, next);
        m_image = std::move(image);
    }
    m_format = std::move(next);
    m_pixelFormat = format;
    Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat format)
{
    if (format == m_alphaFormat)
        return;
    // This is the only change that touches pixels. Going from afPremultiplied back does not divide
    // the colours out again.
    if (m_alphaFormat == afIgnored && format == afPremultiplied && m_image.bits &&
        m_format.bitCount == 32) {
        GdiFlush();
        for (int y = 0; y < m_height; ++y) {
            uint8_t* p = m_image.Row(y, m_height);
            for (int x = 0; x < m_width; ++x, p += 4) {
                unsigned a = p[3];
                if (a == 255)
                    continue;   // (c * 255 + 127) / 255 is c: opaque pixels keep their bytes
                // Worked numbers: c = 200 and a = 128 give (25600 + 127) / 255 = 100, the rounded
                // value of 100.39.
                p[0] = uint8_t((p[0] * a + 127) / 255);
                p[1] = uint8_t((p[1] * a + 127) / 255);
                p[2] = uint8_t((p[2] * a + 127) / 255);
            }
        }
    }
    m_alphaFormat = format;
    Changed();
}

TCanvas* TBitmap::GetCanvas()
{
    if (!m_canvas) {
        m_canvas = std::make_unique<BitmapCanvas>(this);
        // Drawing on the canvas is reported as a change of the bitmap.
        m_canvas->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
    }
    return m_canvas.get();
}

HBITMAP TBitmap::GetHandle()
{
    // The DC is freed so the caller can select the handle into another DC.
    FreeContext();
    return m_image.handle.Get();
}

void TBitmap::SetHandle(HBITMAP handle)
{
    // Re-setting the current handle does nothing; without this check the bitmap would adopt, and
    // so free, its own handle.
    if (handle == m_image.handle.Get())
        return;
    if (!handle) {
        SetEmptyImage();
        Changed();
        return;
    }
    DIBSECTION dib{};
    // GetObjectW fills a full DIBSECTION only for DIB sections. A device-dependent bitmap gives at
    // most a BITMAP, and its bmBits stays null.
    int size = GetObjectW(handle, sizeof dib, &dib);
    if (size == int(sizeof dib) && dib.dsBm.bmBits)
        AdoptDib(handle, dib);
    else if (size >= int(sizeof(BITMAP)))
        AdoptDdb(handle, dib.dsBm);
    else
        throw EInvalidGraphic(L"Invalid bitmap handle");
    Changed();
}

HBITMAP TBitmap::ReleaseHandle()
{
    FreeContext();
    // Release hands ownership out, so resetting m_image below does not free the handle. The pixel
    // format is kept.
    HBITMAP handle = m_image.handle.Release();
    m_image = Image();
    m_width = 0;
    m_height = 0;
    return handle;
}

void* TBitmap::GetScanLine(int row)
{
    if (row < 0 || row >= m_height || !m_image.bits)
        throw EInvalidGraphicOperation(L"Scan line index out of range");
    // Flushes so GDI drawing done through the canvas is visible in memory before the caller reads
    // or writes the row.
    GdiFlush();
    return m_image.Row(row, m_height);
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
    if (mode == m_transparentMode)
        return;
    // Switching to tmFixed freezes the colour that tmAuto reports right now.
    if (mode == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(GetTransparentColor());
}

TColor TBitmap::GetTransparentColor()
{
    if (m_transparentMode == tmFixed)
        return m_transparentColor;
    COLORREF corner = CLR_INVALID;
    if (!GetEmpty()) {
        // 24- and 32-bit rows hold the pixel as blue, green, red bytes, so the bottom-left pixel
        // is read straight from the start of the last row. Other formats ask GDI through the
        // canvas.
        if (m_format.bitCount >= 24) {
            const uint8_t* p = static_cast<uint8_t*>(GetScanLine(m_height - 1));
            corner = RGB(p[2], p[1], p[0]);
        } else {
            corner = COLORREF(GetCanvas()->GetPixel(0, m_height - 1));
        }
    }
    return TColor(corner | 0x02000000);
}

void TBitmap::SetTransparentColor(TColor color)
{
    if (color == m_transparentColor)
        return;
    m_transparentMode = color == clDefault ? tmAuto : tmFixed;
    m_transparentColor = color;
    Changed();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
    HDC target = canvas->GetHandle();
    // The canvas DC has this bitmap selected. The font and brush are realised there as well.
    HDC source = GetCanvas()->GetHandle();
    int oldMode = SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0,
               m_width, m_height, canvas->GetCopyMode());
    // SetStretchBltMode returns 0 on failure, and only a real previous mode is put back.
    if (oldMode)
        SetStretchBltMode(target, oldMode);
}

TBitmap::DibFormat TBitmap::FormatFor(TPixelFormat format)
{
    DibFormat f;
    switch (format) {
    case pf1bit:
        f.bitCount = 1;
        f.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        break;
    case pf4bit: {
        f.bitCount = 4;
        // The first 8 and the last 8 of the 20 system colours give 16 entries; indices 8 to 11 are
        // skipped.
        f.colors = DefaultColors(0, 8);   // the 16 VGA colours
        std::vector<RGBQUAD> upper = DefaultColors(12, 8);
        f.colors.insert(f.colors.end(), upper.begin(), upper.end());
        break;
    }
    case pf8bit:
        f.bitCount = 8;
        f.colors = EightBitPalette();
        break;
    case pf15bit:
        // 16 bits with BI_RGB is GDI's 5-5-5 layout, with the top bit unused.
        f.bitCount = 16;
        break;
    case pf16bit:
        f.bitCount = 16;
        // 5-6-5 layout: red in bits 11-15, green in bits 5-10, blue in bits 0-4.
        f.compression = BI_BITFIELDS;
        f.masks[0] = 0xF800;
        f.masks[1] = 0x07E0;
        f.masks[2] = 0x001F;
        break;
    case pf24bit:
        f.bitCount = 24;
        break;
    default:   // pfDevice and pf32bit
        f.bitCount = 32;
        break;
    }
    return f;
}

TBitmap::Image TBitmap::CreateImage(const DibFormat& format, int width, int height)
{
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;   // bottom-up, like the bitmaps of the original library
    info.header.biPlanes = 1;
    info.header.biBitCount = format.bitCount;
    info.header.biCompression = format.compression;
    // With BI_BITFIELDS, GDI reads the three masks where the colour table starts. Such formats
    // have no colours, so the copy below does not overwrite them.
    if (format.compression == BI_BITFIELDS)
        std::memcpy(info.colors, format.masks, sizeof format.masks);
    // 0 for formats without a palette, which makes GDI take no colour table.
    info.header.biClrUsed = DWORD(format.colors.size());
    std::copy(format.colors.begin(), format.colors.end(), info.colors);
    void* bits = nullptr;
    Image image;
    image.handle.Reset(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS, &bits, nullptr, 0));
    // On failure, the Image owner frees whatever handle was made.
    if (!image.handle || !bits)
        throw EOutOfResources(L"Out of system resources");
    image.bits = static_cast<uint8_t*>(bits);
    image.stride = Stride(width, format.bitCount);
    image.bottomUp = true;
    return image;
}

void TBitmap::FreeContext()
{
    if (m_canvas)
        m_canvas->FreeContext();
}

void TBitmap::CanvasChanged(TObject*)
{
    Changed();
}

void TBitmap::FillWithBrush(const Image& image, int width, int height)
{
    // The canvas brush is used without making the canvas DC; it is white on a fresh canvas.
    HBRUSH brush = GetCanvas()->GetBrush()->GetHandle();
    UniqueMemDc dc(CreateCompatibleDC(nullptr));
    ScopedSelect select(dc.Get(), image.handle.Get());
    RECT all{0, 0, width, height};
    ::FillRect(dc.Get(), &all, brush);
}

void TBitmap::Convert(const Image& from, const DibFormat& fromFormat, const Image& to,
                      const DibFormat& toFormat)
{
    GdiFlush();
    bool sameLayout = fromFormat.bitCount == toFormat.bitCount &&
                      fromFormat.compression == toFormat.compression &&
                      std::memcmp(fromFormat.masks, toFormat.masks, sizeof fromFormat.masks) == 0 &&
                      fromFormat.bitCount >= 16;
    // Same bit count, compression and masks, at 16 bits or more, means same bytes. 8 bits and
    // below are excluded because the palettes may differ. Both images have the same width, so
    // from.stride fits both.
    if (sameLayout) {   // pfDevice and pf32bit: the bytes as they are
        for (int y = 0; y < m_height; ++y)
            std::memcpy(to.Row(y, m_height), from.Row(y, m_height), size_t(from.stride));
        return;
    }
    bool rgbOnly = fromFormat.compression == BI_RGB && toFormat.compression == BI_RGB;
    // Left here are 24 to 32 and 32 to 24; equal counts were taken above. Blue, green and red are
    // copied, and a 32-bit target gets 0 in its fourth byte.
    if (rgbOnly && fromFormat.bitCount >= 24 && toFormat.bitCount >= 24) {
        int inStep = fromFormat.bitCount / 8, outStep = toFormat.bitCount / 8;
        for (int y = 0; y < m_height; ++y) {
            const uint8_t* in = from.Row(y, m_height);
            uint8_t* out = to.Row(y, m_height);
            for (int x = 0; x < m_width; ++x, in += inStep, out += outStep) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (outStep == 4)
                    out[3] = 0;
            }
        }
        return;
    }
    // Palettes and 16-bit layouts: GDI matches the colours.
    UniqueMemDc source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
    ScopedSelect sourceBitmap(source.Get(), from.handle.Get());
    ScopedSelect targetBitmap(target.Get(), to.handle.Get());
    BitBlt(target.Get(), 0, 0, m_width, m_height, source.Get(), 0, 0, SRCCOPY);
    GdiFlush();
}

void TBitmap::AdoptDib(HBITMAP handle, const DIBSECTION& dib)
{
    DibFormat format;
    format.bitCount = dib.dsBmih.biBitCount;
    format.compression = dib.dsBmih.biCompression;
    if (format.compression == BI_BITFIELDS)
        std::memcpy(format.masks, dib.dsBitfields, sizeof format.masks);
    // Reads up to 2^bitCount entries, for example 256 for 8 bits, and keeps as many as GDI
    // returns.
    if (format.bitCount <= 8) {
        RGBQUAD colors[MaxColors] = {};
        UniqueMemDc dc(CreateCompatibleDC(nullptr));
        ScopedSelect select(dc.Get(), handle);
        UINT count = GetDIBColorTable(dc.Get(), 0, 1u << format.bitCount, colors);
        format.colors.assign(colors, colors + count);
    }
    // Bit counts other than those listed keep pfCustom.
    TPixelFormat pixelFormat = pfCustom;
    switch (format.bitCount) {
    case 1: pixelFormat = pf1bit; break;
    case 4: pixelFormat = pf4bit; break;
    case 8: pixelFormat = pf8bit; break;
    case 16:
        // Any 16-bit DIB without the 5-6-5 green mask is reported as pf15bit, including other
        // bitfield layouts.
        pixelFormat = format.compression == BI_BITFIELDS && format.masks[1] == 0x07E0 ? pf16bit
                                                                                    : pf15bit;
        break;
    case 24: pixelFormat = pf24bit; break;
    case 32: pixelFormat = pf32bit; break;
    }
    // The previous image and its canvas DC go first. The handle is only adopted afterwards.
    SetEmptyImage();
    m_image.handle.Reset(handle);
    m_image.bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
    m_image.stride = Stride(dib.dsBm.bmWidth, format.bitCount);
    // An adopted DIB may be top-down. Row uses this flag for every later row access.
    m_image.bottomUp = IsBottomUp(handle, dib);
    m_width = dib.dsBm.bmWidth;
    m_height = dib.dsBm.bmHeight;
    m_format = std::move(format);
    m_pixelFormat = pixelFormat;
}

void TBitmap::AdoptDdb(HBITMAP handle, const BITMAP& bm)
{
    UniqueBitmap owned(handle);   // freed once copied
    DibFormat format = FormatFor(pfDevice);
    Image image = CreateImage(format, bm.bmWidth, bm.bmHeight);
    {
        UniqueMemDc source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
        ScopedSelect sourceBitmap(source.Get(), handle);
        ScopedSelect targetBitmap(target.Get(), image.handle.Get());
        BitBlt(target.Get(), 0, 0, bm.bmWidth, bm.bmHeight, source.Get(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    SetEmptyImage();
    m_image = std::move(image);
    m_width = bm.bmWidth;
    m_height = bm.bmHeight;
    m_format = std::move(format);
    m_pixelFormat = pfDevice;
}

void TBitmap::SetEmptyImage()
{
    // The canvas DC must release the DIB before it is freed. The pixel format and DIB layout stay
    // as they were.
    FreeContext();
    m_image = Image();
    m_width = 0;
    m_height = 0;
}
