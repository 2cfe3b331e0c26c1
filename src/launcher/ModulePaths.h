// The launcher's own folder, its image folder, the path pieces they are cut from, and the loading
// of its pictures.
#pragma once

#include <string>

class TBitmap;

std::wstring GetModulePath();   // the launcher's executable; empty when it cannot be read
std::wstring GetModuleDir();    // ends with a backslash or a colon, or is empty
std::wstring GetImageDir();     // GetModuleDir() followed by "image\"

// Up to and including the last backslash; without one, what ExtractDrive gives.
std::wstring ExtractDir(const std::wstring& path);
// Up to and including the first colon; without one, the empty text.
std::wstring ExtractDrive(const std::wstring& path);

// The picture as a premultiplied 32-bit bitmap; a file without one leaves the bitmap empty and
// is reported by LoadImage's message box.
void LoadImageFile(const wchar_t* path, TBitmap* bitmap);
