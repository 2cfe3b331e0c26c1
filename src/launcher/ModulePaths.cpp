// The launcher's own folder, its image folder, the path pieces they are cut from, and the loading
// of its pictures.
#include "launcher/ModulePaths.h"

#include <windows.h>

#include <vector>

#include "gui/graphics/Image.h"

std::wstring GetModulePath()
{
    DWORD size = 128;
    for (;;) {
        std::vector<wchar_t> buffer(size);
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length != size)   // a cut name fills the buffer exactly
            return std::wstring(buffer.data(), length);
        size *= 2;
    }
}

std::wstring GetModuleDir()
{
    return ExtractDir(GetModulePath());
}

std::wstring GetImageDir()
{
    return GetModuleDir() + L"image\\";
}

std::wstring ExtractDir(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return ExtractDrive(path);
    return path.substr(0, slash + 1);
}

std::wstring ExtractDrive(const std::wstring& path)
{
    size_t colon = path.find(L':');
    if (colon == std::wstring::npos)
        return std::wstring();
    return path.substr(0, colon + 1);
}

void LoadImageFile(const wchar_t* path, TBitmap* bitmap)
{
    LoadImage(path, bitmap);
}
