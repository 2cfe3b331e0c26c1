// PNG files read through picrw.dll, the decoder that ships beside the launcher.
#pragma once

#include <string>

class TBitmap;

// Reads the file into bitmap: 32-bit, the picture's size, straight alpha. On any failure the
// bitmap keeps its size and picture, in 32-bit form.
void LoadPngFile(const std::wstring& fileName, TBitmap* bitmap);
