// The record through which picrw hands over a decoded picture, and its entry points.
#pragma once

#include <cstddef>
#include <cstdint>

struct PngData {
    uint32_t Width;
    uint32_t Height;
    uint32_t BitDepth;      // 8: every channel is one byte
    int32_t ColorType;      // read: 6 (RGBA) when the file has any transparency, else 2 (RGB)
    uint32_t RowBytes;
    uint8_t** Rows;         // Height row addresses, top row first; one block with the pixels
};
#if defined(__i386__)
static_assert(sizeof(PngData) == 24 && offsetof(PngData, ColorType) == 12 && offsetof(PngData, Rows) == 20);
#endif

constexpr int32_t PngColorRgba = 6;
constexpr int32_t PngColorRgb = 2;

using PngReadCallback = int32_t(__stdcall*)(void* user, void* buffer, int32_t count);
using PngWriteCallback = int32_t(__stdcall*)(void* user, const void* buffer, int32_t count);

extern "C" {
int32_t __stdcall ReadPngEx(PngData* data, PngReadCallback read, void* user);
int32_t __stdcall WritePngEx(PngData* data, PngWriteCallback write, void* user);
int32_t __stdcall FreePngData(PngData* data);
int32_t __stdcall AllocatePngData(PngData* data, uint32_t width, uint32_t height, int32_t colorType);
}
