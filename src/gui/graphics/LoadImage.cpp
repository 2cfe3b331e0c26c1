// Image files decoded by GDI+ into premultiplied 32-bit bitmaps.
#include "gui/graphics/Image.h"

#include <gdiplus.h>

#include <string>

#include "vcl/MessageBoxHook.h"
#include "vcl/TBitmap.h"
#include "vcl/UniqueHandle.h"

namespace {

using namespace Gdiplus;

// The file's pixels as straight (not premultiplied) 32-bit BGRA in a top-down DIB section;
// null when any step fails. The colours are read with their own alpha, never composited
// over a background.
HBITMAP DecodeFile(const wchar_t* path)
{
    GpBitmap* decoded = nullptr;
    if (DllExports::GdipCreateBitmapFromFile(path, &decoded) != Ok || !decoded) return nullptr;
    struct Dispose {
        GpBitmap* image;
        ~Dispose() { DllExports::GdipDisposeImage(image); }
    } dispose{decoded};

    UINT width = 0, height = 0;
    if (DllExports::GdipGetImageWidth(decoded, &width) != Ok ||
        DllExports::GdipGetImageHeight(decoded, &height) != Ok || width == 0 || height == 0 ||
        width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height);   // top-down, as the rows come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) return nullptr;
    // GDI+ converts straight into the section: no buffer of its own, no second copy.
    BitmapData locked{};
    locked.Width = width;
    locked.Height = height;
    locked.Stride = INT(width * 4);
    locked.PixelFormat = PixelFormat32bppARGB;
    locked.Scan0 = bits;
    const Gdiplus::Rect all(0, 0, INT(width), INT(height));
    if (DllExports::GdipBitmapLockBits(decoded, &all, ImageLockModeRead | ImageLockModeUserInputBuf,
                                       PixelFormat32bppARGB, &locked) != Ok)
        return nullptr;
    DllExports::GdipBitmapUnlockBits(decoded, &locked);
    return dib.Release();
}

}  // namespace

void LoadImage(const wchar_t* path, TBitmap* bitmap)
{
    if (!path) path = L"";
    bitmap->SetHandle(DecodeFile(path));   // the bitmap owns the handle; null empties it
    bitmap->SetPixelFormat(pf32bit);
    // The pixels are straight: from afIgnored the bitmap premultiplies them once, rounded.
    bitmap->SetAlphaFormat(afIgnored);
    bitmap->SetAlphaFormat(afPremultiplied);
    if (bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) return;
    ShowMessageBox(nullptr, std::wstring(L"Can not load image ") + path, L"LoadImage", MB_OK);
}
