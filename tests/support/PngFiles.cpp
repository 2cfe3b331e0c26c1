// Test pictures written with picrw's encoder.
#include "PngFiles.h"

#include <windows.h>

#include <algorithm>

#include "ChildProcess.h"

namespace testsupport {

namespace {

struct PngData {
    uint32_t Width, Height, Reserved1;
    int32_t ColorType;
    uint32_t Reserved2;
    uint8_t** Rows;
};
using WriteCallback = int32_t(__stdcall*)(void*, const void*, int32_t);

int32_t __stdcall Append(void* user, const void* buffer, int32_t count)
{
    static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), count);
    return count;
}

}  // namespace

std::string MakePng(uint32_t width, uint32_t height, int32_t colorType,
                    const std::vector<uint8_t>& pixels)
{
    HMODULE picrw = LoadLibraryW(BesideTestProgram(L"picrw.dll").c_str());
    if (!picrw)
        return {};
    auto allocate = reinterpret_cast<int32_t(__stdcall*)(PngData*, uint32_t, uint32_t, int32_t)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "AllocatePngData")));
    auto write = reinterpret_cast<int32_t(__stdcall*)(PngData*, WriteCallback, void*)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "WritePngEx")));
    auto release = reinterpret_cast<int32_t(__stdcall*)(PngData*)>(
        reinterpret_cast<void*>(GetProcAddress(picrw, "FreePngData")));
    std::string file;
    PngData data{};
    if (allocate && write && release && allocate(&data, width, height, colorType)) {
        const size_t rowBytes = width * (colorType == 6 ? 4 : 3);
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(pixels.data() + y * rowBytes, rowBytes, data.Rows[y]);
        write(&data, Append, &file);
        release(&data);
    }
    FreeLibrary(picrw);
    return file;
}

}  // namespace testsupport
