// Small 32-bit bitmaps for painter tests: made filled, read and compared pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "vcl/ContractAssert.h"
#include "vcl/TBitmap.h"
#include "vcl/Types.h"

// Kept in a namespace of their own: other test files of the program have helpers so named.
namespace layers {

struct Bgra {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra&) const = default;
};

inline Bgra PixelAt(TBitmap* bitmap, int x, int y)
{
    Bgra pixel;
    std::memcpy(&pixel, static_cast<uint8_t*>(bitmap->GetScanLine(y)) + x * 4, 4);
    return pixel;
}

inline void SetPixelAt(TBitmap* bitmap, int x, int y, Bgra pixel)
{
    std::memcpy(static_cast<uint8_t*>(bitmap->GetScanLine(y)) + x * 4, &pixel, 4);
}

// A 32-bit bitmap with every pixel set to fill (written directly, alpha included).
inline std::unique_ptr<TBitmap> MakeLayer(int width, int height, Bgra fill = {})
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixelAt(bitmap.get(), x, y, fill);
    return bitmap;
}

// Every pixel of a 32-bit bitmap, row by row.
inline std::vector<Bgra> Pixels(TBitmap* bitmap)
{
    std::vector<Bgra> pixels;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x) pixels.push_back(PixelAt(bitmap, x, y));
    return pixels;
}

constexpr UINT LeftTop = DT_LEFT | DT_TOP | DT_SINGLELINE;
constexpr Bgra Pattern{0x44, 0x33, 0x22, 0x11};   // colour above alpha: no layer pixel

inline void UseFont(TBitmap* bitmap, TColor color, TFontQuality quality = fqDefault)
{
    bitmap->GetCanvas()->GetFont()->SetHeight(-16);
    bitmap->GetCanvas()->GetFont()->SetColor(color);
    bitmap->GetCanvas()->GetFont()->SetQuality(quality);
}

// A black 32-bit mask with white cells: a text's mask without a font.
inline std::unique_ptr<TBitmap> SyntheticMask(int width, int height, std::vector<TPoint> white)
{
    auto mask = MakeLayer(width, height, Bgra{0, 0, 0, 0});
    for (const TPoint& p : white) SetPixelAt(mask.get(), p.X, p.Y, Bgra{255, 255, 255, 0});
    return mask;
}

inline int CountAlpha(TBitmap* bitmap)
{
    int count = 0;
    for (const Bgra& p : Pixels(bitmap)) count += p.a > 0 ? 1 : 0;
    return count;
}

// Runs one (disabled) test of this program alone in a child process: for contract checks,
// which end the process.
inline testsupport::ChildResult RunTestInChild(const std::string& fullName)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" --gtest_filter=" +
                               testsupport::FromUtf8(fullName) +
                               L" --gtest_also_run_disabled_tests";
    return testsupport::RunChild(commandLine);
}

// True when one of the child's debugger lines holds every given part.
inline bool SawLineWith(const testsupport::ChildResult& result,
                        const std::vector<std::string>& parts)
{
    for (const std::string& line : result.debugLines) {
        bool all = true;
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

}  // namespace layers
