// Image files decoded by GDI+ into premultiplied 32-bit bitmaps.
#include "gui/graphics/Image.h"

#include <gdiplus.h>

#include <string>

#include "vcl/MessageBoxHook.h"
#include "vcl/TBitmap.h"

namespace {

using namespace Gdiplus;

// The file as a GDI bitmap over opaque black; null when any step fails.
HBITMAP DecodeFile(const wchar_t* path)
{
    GpBitmap* decoded = nullptr;
    if (DllExports::GdipCreateBitmapFromFile(path, &decoded) != Ok || !decoded) return nullptr;
    HBITMAP handle = nullptr;
    if (DllExports::GdipCreateHBITMAPFromBitmap(decoded, &handle, 0xFF000000) != Ok)
        handle = nullptr;
    DllExports::GdipDisposeImage(decoded);
    return handle;
}

}  // namespace

void LoadImage(const wchar_t* path, TBitmap* bitmap)
{
    if (!path) path = L"";
    bitmap->SetHandle(DecodeFile(path));   // the bitmap owns the handle; null empties it
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetAlphaFormat(afPremultiplied);   // from afIgnored this premultiplies, rounded
    if (bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) return;
    ShowMessageBox(nullptr, std::wstring(L"Can not load image ") + path, L"LoadImage", MB_OK);
}
