// picrw: decodes and encodes PNG files with WIC, row by row into PngData records.
#include "PngData.h"

#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <vector>

namespace {

// One owner per COM interface.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { if (m_p) m_p->Release(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
private:
    T* m_p = nullptr;
};

// COM for the length of one call; a caller that already has it keeps its own apartment.
class ComScope {
public:
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
private:
    HRESULT m_hr;
};

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t ColorTypeOffset = 25;   // signature, IHDR length and tag, width, height, depth

bool Allocate(PngData* data, uint32_t width, uint32_t height, int32_t colorType)
{
    const uint64_t pixelBytes = colorType == PngColorRgba ? 4 : 3;
    const uint64_t rowBytes = uint64_t(width) * pixelBytes;
    const uint64_t total = uint64_t(height) * sizeof(uint8_t*) + rowBytes * height;
    if (rowBytes > 0x7FFFFFFF || total > 0x7FFFFFFF) return false;
    auto* block = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size_t(total) + 1));
    if (!block) return false;
    auto** rows = reinterpret_cast<uint8_t**>(block);
    uint8_t* pixels = block + size_t(height) * sizeof(uint8_t*);
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * size_t(rowBytes);
    *data = PngData{width, height, 8, colorType, uint32_t(rowBytes), rows};
    return true;
}

std::vector<uint8_t> ReadAll(PngReadCallback read, void* user)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        int32_t got = read(user, chunk, sizeof chunk);
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

bool Decode(const std::vector<uint8_t>& file, PngData* data)
{
    if (file.size() <= ColorTypeOffset || memcmp(file.data(), Signature, sizeof Signature) != 0) return false;
    const int32_t colorType = file[ColorTypeOffset] == PngColorRgba ? PngColorRgba : file[ColorTypeOffset];

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), DWORD(file.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)) ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;

    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    if (!bgra.empty() && FAILED(converter->CopyPixels(nullptr, width * 4, UINT(bgra.size()), bgra.data())))
        return false;
    if (!Allocate(data, width, height, colorType)) return false;
    const size_t pixelBytes = colorType == PngColorRgba ? 4 : 3;
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* from = bgra.data() + size_t(y) * width * 4;
        uint8_t* to = data->Rows[y];
        for (UINT x = 0; x < width; ++x, from += 4, to += pixelBytes) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (pixelBytes == 4) to[3] = from[3];
        }
    }
    return true;
}

// An IStream that hands every write to the caller's callback.
class CallbackStream : public IStream {
public:
    CallbackStream(PngWriteCallback write, void* user) : m_write(write), m_user(user) {}
    bool Failed() const { return m_failed; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }    // lives on the caller's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override
    {
        int32_t done = m_write(m_user, buffer, int32_t(count));
        if (written) *written = done > 0 ? ULONG(done) : 0;
        if (done != int32_t(count)) { m_failed = true; return STG_E_CANTSAVE; }
        m_position += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        // The encoder only asks where it is; the output cannot be rewound.
        if (move.QuadPart != 0 || origin == STREAM_SEEK_SET) {
            if (!(origin == STREAM_SEEK_SET && ULONGLONG(move.QuadPart) == m_position)) return STG_E_INVALIDFUNCTION;
        }
        if (position) position->QuadPart = m_position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
    {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    PngWriteCallback m_write;
    void* m_user;
    ULONGLONG m_position = 0;
    bool m_failed = false;
};

bool Encode(const PngData* data, PngWriteCallback write, void* user)
{
    const bool rgba = data->ColorType == PngColorRgba;
    const size_t pixelBytes = rgba ? 4 : 3;
    std::vector<uint8_t> bgra(size_t(data->Width) * data->Height * 4);
    for (uint32_t y = 0; y < data->Height; ++y) {
        const uint8_t* from = data->Rows[y];
        uint8_t* to = bgra.data() + size_t(y) * data->Width * 4;
        for (uint32_t x = 0; x < data->Width; ++x, from += pixelBytes, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = rgba ? from[3] : 255;
        }
    }
    CallbackStream output(write, user);
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = rgba ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppBGR;
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory))) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(&output, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(data->Width, data->Height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(frame->WritePixels(data->Height, data->Width * 4, UINT(bgra.size()), bgra.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()) && !output.Failed();
}

}  // namespace

extern "C" int32_t __stdcall ReadPngEx(PngData* data, PngReadCallback read, void* user)
{
    if (!data || !read) return 0;
    try {
        ComScope com;
        return Decode(ReadAll(read, user), data) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t __stdcall WritePngEx(PngData* data, PngWriteCallback write, void* user)
{
    if (!data || !data->Rows || !write) return 0;
    try {
        ComScope com;
        return Encode(data, write, user) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t __stdcall FreePngData(PngData* data)
{
    if (!data || !data->Rows) return 0;
    HeapFree(GetProcessHeap(), 0, data->Rows);
    data->Rows = nullptr;
    return 1;
}

extern "C" int32_t __stdcall AllocatePngData(PngData* data, uint32_t width, uint32_t height, int32_t colorType)
{
    return data && Allocate(data, width, height, colorType) ? 1 : 0;
}
