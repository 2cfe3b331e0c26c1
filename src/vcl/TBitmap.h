// A bitmap held as a DIB section, with a canvas, pixel formats, alpha format and scan lines.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/TCanvas.h"
#include "vcl/TColor.h"
#include "vcl/TGraphic.h"
#include "vcl/UniqueHandle.h"

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TTransparentMode { tmAuto, tmFixed };

// Every bitmap with pixels is a DIB section. A new bitmap reports pfDevice, which is held as
// 32 bits per pixel. Width and height are independent; with either 0 there are no pixels and
// no handle, but the pixel format is kept.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;   // reports no change

    // A deep copy of another TBitmap: pixels, size, pixel format, alpha format and transparency
    // settings; the source is neither changed nor notified. Null empties this bitmap (pixel
    // format back to pfDevice). Fires OnChange once.
    void Assign(TPersistent* source) override;

    int GetWidth() const override { return m_width; }
    void SetWidth(int width) override;
    int GetHeight() const override { return m_height; }
    void SetHeight(int height) override;
    // Keeps the pixels that stay inside, fills new ones with the canvas brush (white at first;
    // a 32-bit fill writes 0 to the fourth byte), fires OnChange. Negative sizes count as 0.
    void SetSize(int width, int height) override;
    bool GetEmpty() const override { return m_width == 0 || m_height == 0; }

    TPixelFormat GetPixelFormat() const { return m_pixelFormat; }
    // Converts the pixels keeping their colours (32 to 24 drops the fourth byte, 24 to 32
    // writes 0 there; 8-bit takes the nearest colour of its palette) and fires OnChange.
    // pfDevice and pf32bit share their bytes, the fourth included. pfCustom is refused
    // (EInvalidGraphic).
    void SetPixelFormat(TPixelFormat format);

    TAlphaFormat GetAlphaFormat() const { return m_alphaFormat; }
    // afIgnored to afPremultiplied on 32 bits multiplies each colour byte by its pixel's alpha,
    // rounded to nearest: (c * a + 127) / 255. Other changes only record the flag.
    void SetAlphaFormat(TAlphaFormat format);

    // The canvas on the bitmap; drawing through its operations fires the bitmap's OnChange.
    TCanvas* GetCanvas();

    // The bitmap's HBITMAP (null when empty), which the bitmap keeps owning. Reading it takes
    // the bitmap out of its canvas's DC (that DC is freed; the canvas makes a new one on next
    // use), so the handle can be selected elsewhere.
    HBITMAP GetHandle();
    // Adopts handle and owns it from then on: a DIB section is used as it is, with its format
    // and row order; a device-dependent bitmap is copied into a pfDevice DIB section and
    // freed. Null empties the bitmap. The alpha format is kept. Fires OnChange.
    void SetHandle(HBITMAP handle);
    // Gives the HBITMAP to the caller, who frees it; the bitmap is empty afterwards.
    HBITMAP ReleaseHandle();
    bool HandleAllocated() const { return bool(m_image.handle); }

    // Row row of the pixels, row 0 at the top, whatever the DIB's row order. Flushes GDI
    // first; reports no change. A row outside the bitmap raises EInvalidGraphicOperation.
    void* GetScanLine(int row);

    // tmAuto: the colour of the bottom-left pixel with 0x02000000 or-ed in (0xFFFFFFFF when
    // empty); tmFixed: the colour set. Setting a colour other than clDefault makes it tmFixed.
    TTransparentMode GetTransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);
    TColor GetTransparentColor();
    void SetTransparentColor(TColor color);

protected:
    // A plain stretched copy with the canvas's copy mode (COLORONCOLOR): no blending; the
    // fourth byte is copied with the colours.
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    class BitmapCanvas;

    struct DibFormat {   // what CreateDIBSection needs besides the size
        WORD bitCount = 32;
        DWORD compression = BI_RGB;
        DWORD masks[3] = {};
        std::vector<RGBQUAD> colors;
    };

    struct Image {
        UniqueBitmap handle;
        uint8_t* bits = nullptr;
        int stride = 0;
        bool bottomUp = true;
        uint8_t* Row(int row, int height) const
        {
            return bits + size_t(bottomUp ? height - 1 - row : row) * size_t(stride);
        }
    };

    static DibFormat FormatFor(TPixelFormat format);
    static Image CreateImage(const DibFormat& format, int width, int height);
    void FreeContext();
    void CanvasChanged(TObject* sender);
    void FillWithBrush(const Image& image, int width, int height);
    void Convert(const Image& from, const DibFormat& fromFormat, const Image& to,
                 const DibFormat& toFormat);
    void AdoptDib(HBITMAP handle, const DIBSECTION& dib);
    void AdoptDdb(HBITMAP handle, const BITMAP& bm);
    void SetEmptyImage();

    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_pixelFormat = pfDevice;
    DibFormat m_format;
    TAlphaFormat m_alphaFormat = afIgnored;
    TTransparentMode m_transparentMode = tmAuto;
    TColor m_transparentColor = clDefault;
    Image m_image;
    std::unique_ptr<BitmapCanvas> m_canvas;   // declared after the image: freed before it
};
