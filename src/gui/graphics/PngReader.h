// PNG files read through picrw.dll, the decoder that ships beside the launcher.
#pragma once

#include <string>

class TBitmap;

// Reads the file into bitmap: 32-bit, the picture's size, straight alpha. On any failure the
// bitmap keeps its size and picture, in 32-bit form.
void LoadPngFile(const std::wstring& fileName, TBitmap* bitmap);

// The flags of that conversion in the given code page: no best-fit characters, except for
// UTF-8 (65001), which allows no such flag.
unsigned long PathConversionFlags(unsigned codePage);

// path in the given code page, or empty when that code page cannot spell it exactly (no best-fit
// stand-ins, which could name another file). How the decoder's path is made for LoadLibraryA.
std::string PathInCodePage(const std::wstring& path, unsigned codePage);
