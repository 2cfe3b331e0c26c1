// Loads one PNG file into a 5x3 bitmap and reports, as one debugger line,
// "<width> <height> <bits> <picrw loaded>".
#include <windows.h>

#include <string>

#include "gui/graphics/PngReader.h"
#include "vcl/TBitmap.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    TBitmap bitmap;
    bitmap.SetSize(5, 3);
    LoadPngFile(argv[1], &bitmap);
    std::string line = std::to_string(bitmap.GetWidth()) + " " + std::to_string(bitmap.GetHeight()) + " " +
                       (bitmap.GetPixelFormat() == pf32bit ? "32" : "other") + " " +
                       (GetModuleHandleA("picrw.dll") ? "loaded" : "unloaded");
    OutputDebugStringA(line.c_str());
    return 0;
}
