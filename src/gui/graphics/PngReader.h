// PNG files read through picrw.dll, the decoder that ships beside the launcher.
#pragma once

#include <string>

class TBitmap;

// Reads the file into bitmap: 32-bit, the picture's size, straight alpha. When the file cannot
// be read or decoded the bitmap keeps its size and picture, in 32-bit form; when the picture
// cannot be allocated the bitmap ends empty. Nothing is thrown.
void LoadPngFile(const std::wstring& fileName, TBitmap* bitmap);

// path in the given code page, or empty when that code page cannot spell it exactly (no best-fit
// stand-ins, which could name another file). How the decoder's path is made for LoadLibraryA.
std::string PathInCodePage(const std::wstring& path, unsigned codePage);

// The flags PathInCodePage converts with: no best-fit characters, except for UTF-8 (65001),
// which allows no such flag and refuses unpaired surrogates instead.
unsigned long PathConversionFlags(unsigned codePage);
