// LoadPngFile and PngManager, the binding of picrw that converts its rows into bitmap rows.
#include "gui/graphics/PngReader.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "vcl/Exception.h"
#include "vcl/TBitmap.h"
#include "vcl/TFileStream.h"

namespace {

// The record picrw fills; its layout is picrw's, so it is fixed on 32-bit builds.
struct PngData {
    uint32_t Width;
    uint32_t Height;
    uint32_t Reserved1;
    int32_t ColorType;
    uint32_t Reserved2;
    uint8_t** Rows;   // Height row addresses, top row first
};
#if defined(__i386__)
static_assert(sizeof(PngData) == 24);
static_assert(offsetof(PngData, ColorType) == 12 && offsetof(PngData, Rows) == 20);
#endif

constexpr int32_t ColorTypeRgba = 6;

using ReadCallback = int32_t(__stdcall*)(void* user, void* buffer, int32_t count);
using ReadPngExFn = int32_t(__stdcall*)(PngData* data, ReadCallback read, void* user);
using FreePngDataFn = int32_t(__stdcall*)(PngData* data);

class PngManager {
public:
    static PngManager& Instance()
    {
        static PngManager* instance = new PngManager;   // made on first use, never freed
        return *instance;
    }

    bool ReadPng(TStream* stream, TBitmap* bitmap);

private:
    PngManager();
    ~PngManager() = delete;

    static std::string GetLibraryPath();
    static int32_t __stdcall StreamRead(void* user, void* buffer, int32_t count);
    static void ConvertRows(const PngData& data, TBitmap* bitmap, int bytesPerPixel);

    HMODULE m_hinst = nullptr;
    ReadPngExFn m_readPngEx = nullptr;
    FARPROC m_writePngEx = nullptr;       // looked up, never called
    FreePngDataFn m_freePngData = nullptr;
    FARPROC m_allocatePngData = nullptr;  // looked up, never called
};

PngManager::PngManager()
{
    const std::string path = GetLibraryPath();
    if (path.empty()) return;
    m_hinst = LoadLibraryA(path.c_str());
    if (!m_hinst) return;
    m_readPngEx = reinterpret_cast<ReadPngExFn>(reinterpret_cast<void*>(GetProcAddress(m_hinst, "ReadPngEx")));
    m_writePngEx = GetProcAddress(m_hinst, "WritePngEx");
    m_freePngData = reinterpret_cast<FreePngDataFn>(reinterpret_cast<void*>(GetProcAddress(m_hinst, "FreePngData")));
    m_allocatePngData = GetProcAddress(m_hinst, "AllocatePngData");
}

// The launcher's folder and "picrw.dll", in the ANSI code page.
std::string PngManager::GetLibraryPath()
{
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
        if (n == 0) return {};
        if (n < exe.size()) { exe.resize(n); break; }
        exe.resize(exe.size() * 2);
    }
    return PathInCodePage(exe.substr(0, exe.find_last_of(L'\\') + 1) + L"picrw.dll", GetACP());
}

int32_t __stdcall PngManager::StreamRead(void* user, void* buffer, int32_t count)
{
    try {
        return static_cast<TStream*>(user)->Read(buffer, count);
    } catch (...) {
        return 0;   // nothing may unwind through picrw's frames
    }
}

bool PngManager::ReadPng(TStream* stream, TBitmap* bitmap)
{
    if (!m_hinst || !m_readPngEx || !m_freePngData) return false;
    PngData data{};
    if (m_readPngEx(&data, StreamRead, stream) == 0) return false;
    struct Release {   // FreePngData on every exit, a throwing conversion included
        PngManager& manager;
        PngData& data;
        ~Release() { manager.m_freePngData(&data); }
    } release{*this, data};
    try {
        if (bitmap->GetPixelFormat() != pf32bit) {
            bitmap->SetPixelFormat(pf24bit);
            ConvertRows(data, bitmap, 3);
        } else {
            bitmap->SetPixelFormat(pf32bit);
            ConvertRows(data, bitmap, 4);
        }
    } catch (...) {
        bitmap->SetSize(0, 0);   // no room for the picture: the bitmap ends empty
        return false;
    }
    return true;
}

void PngManager::ConvertRows(const PngData& data, TBitmap* bitmap, int bytesPerPixel)
{
    bitmap->SetWidth(int(data.Width));
    bitmap->SetHeight(int(data.Height));
    if (bitmap->GetEmpty()) return;   // a picture with no pixels: its size only
    const bool rgba = data.ColorType == ColorTypeRgba;
    const int sourceStep = rgba ? 4 : 3;
    for (uint32_t y = 0; y < data.Height; ++y) {
        auto* target = static_cast<uint8_t*>(bitmap->GetScanLine(int(y)));
        const uint8_t* source = data.Rows[y];
        for (uint32_t x = 0; x < data.Width; ++x, target += bytesPerPixel, source += sourceStep) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            if (bytesPerPixel != 4) continue;
            if (!rgba) {
                target[3] = 255;
            } else {
                target[3] = source[3];
                if (source[3] == 0) target[0] = target[1] = target[2] = 0;   // only clear pixels go black
            }
        }
    }
}

}  // namespace

unsigned long PathConversionFlags(unsigned codePage)
{
    // UTF-8 spells every valid path and takes no best-fit flag (the call fails with one); an
    // unpaired surrogate is refused instead.
    return codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
}

std::string PathInCodePage(const std::wstring& path, unsigned codePage)
{
    if (path.empty()) return {};
    const DWORD flags = PathConversionFlags(codePage);
    BOOL lossy = FALSE;
    BOOL* usedDefault = codePage == CP_UTF8 ? nullptr : &lossy;   // must be null for UTF-8
    const int size = WideCharToMultiByte(codePage, flags, path.c_str(), int(path.size()), nullptr, 0, nullptr,
                                         usedDefault);
    if (size <= 0 || lossy) return {};
    std::string converted(size_t(size), '\0');
    if (WideCharToMultiByte(codePage, flags, path.c_str(), int(path.size()), converted.data(), size, nullptr,
                            usedDefault) != size || lossy)
        return {};
    return converted;
}

void LoadPngFile(const std::wstring& fileName, TBitmap* bitmap)
{
    bitmap->SetPixelFormat(pf32bit);
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
        PngManager::Instance().ReadPng(&stream, bitmap);
    } catch (...) {
        // A file that cannot be opened leaves the bitmap as it is and picrw unloaded; nothing
        // else gets out either.
    }
}
