// A picrw.dll for the PNG reader's tests: the "file" is the text "<width> <height>", and the
// picture it reports has that size, colour type 6 and every byte 0x40 (all rows share one
// buffer, so a huge size costs the fake nothing).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct PngData {
    uint32_t Width, Height, Reserved1;
    int32_t ColorType;
    uint32_t Reserved2;
    uint8_t** Rows;
};
using ReadCallback = int32_t(__stdcall*)(void*, void*, int32_t);

// One picture at a time is all the reader needs.
std::vector<uint8_t> row;
std::vector<uint8_t*> rows;

}  // namespace

extern "C" int32_t __stdcall ReadPngEx(PngData* data, ReadCallback read, void* user)
{
    std::string text;
    char chunk[64];
    for (int32_t got; (got = read(user, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    char* end = nullptr;
    const uint32_t width = uint32_t(std::strtoul(text.c_str(), &end, 10));
    const uint32_t height = uint32_t(std::strtoul(end, nullptr, 10));
    row.assign(size_t(width) * 4 + 1, 0x40);
    rows.assign(size_t(height) + 1, row.data());
    *data = PngData{width, height, 8, 6, width * 4, rows.data()};
    return 1;
}

extern "C" int32_t __stdcall FreePngData(PngData* data)
{
    data->Rows = nullptr;
    return 1;
}
