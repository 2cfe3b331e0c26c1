// picrw: decodes and encodes PNG files with WIC, row by row into PngData records. Decoded rows
// are 8-bit RGBA when the file has any transparency and 8-bit RGB otherwise.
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
    // Releases the single reference this owner holds; copying is deleted so no two owners can
    // release the same pointer.
    ~ComPtr() { if (m_p) m_p->Release(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Hands out the address of the raw slot so COM creation calls write the new interface straight
    // into it; each use here is on a freshly built, still empty ComPtr.
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
private:
    T* m_p = nullptr;
};

// COM for the length of one call; a caller that already has it keeps its own apartment.
class ComScope {
public:
    // CoInitializeEx succeeds with S_FALSE when the thread already has this apartment, which still
    // needs a matching CoUninitialize; when the thread is in another apartment it fails, so
    // nothing is undone and the caller's apartment stays as it was.
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() { if (SUCCEEDED(m_hr)) CoUninitialize(); }
private:
    HRESULT m_hr;
};

// Compared byte for byte with the first eight bytes of the file.
constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores chunk lengths most significant byte first; bytes 00 00 00 0D give 13.
uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What the file's own chunks say about its pixels.
struct Header {
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    bool transparency = false;   // a tRNS chunk: a palette alpha or a transparent colour
    // Colour types 4 and 6 carry an alpha channel of their own; any other type counts as having
    // alpha only through tRNS.
    bool HasAlpha() const { return colorType == 4 || colorType == 6 || transparency; }
};

// Reads IHDR and looks for tRNS in the chunks before the image data; false when the file does
// not start as a PNG does.
bool ReadHeader(const std::vector<uint8_t>& file, Header* header)
{
    // Eight signature bytes, then IHDR's length and type (8), then its 13 data bytes: 29. The
    // length sits at offset 8, the type at 12, and bit depth and colour type at 24 and 25.
    constexpr size_t ihdrEnd = 8 + 8 + 13;
    if (file.size() < ihdrEnd || memcmp(file.data(), Signature, sizeof Signature) != 0 ||
        memcmp(file.data() + 12, "IHDR", 4) != 0 || BigEndian32(file.data() + 8) != 13)
        return false;
    header->bitDepth = file[24];
    header->colorType = file[25];
    // Starts at the IHDR chunk itself and stops once fewer than 8 bytes remain for a chunk's
    // length and type.
    for (size_t at = 8; file.size() - at >= 8;) {
        const uint32_t length = BigEndian32(file.data() + at);
        const uint8_t* type = file.data() + at + 4;
        if (memcmp(type, "tRNS", 4) == 0) header->transparency = true;
        // A tRNS chunk comes before the image data, so the scan ends at the first IDAT or IEND.
        if (memcmp(type, "IDAT", 4) == 0 || memcmp(type, "IEND", 4) == 0) break;
        // Stops when the chunk's data plus its 4-byte CRC would run past the end of the file; the
        // subtractions are ordered so that none of them can wrap.
        if (length > file.size() - at - 8 || file.size() - at - 8 - length < 4) break;
        // For IHDR the length is 13, so the scan moves from 8 to 8 + 8 + 13 + 4 = 33.
        at += 8 + size_t(length) + 4;   // length, type, data, CRC
    }
    return true;
}

bool Allocate(PngData* data, uint32_t width, uint32_t height, int32_t colorType)
{
    // Any colour type other than 6 gets the 3-byte RGB layout; a width of 100 in RGB gives
    // RowBytes 300.
    const uint64_t pixelBytes = colorType == PngColorRgba ? 4 : 3;
    const uint64_t rowBytes = uint64_t(width) * pixelBytes;
    // One block holds the row-address table followed by the pixels. With height 2, RGB width 100
    // and 4-byte pointers, that is 8 + 600 = 608 bytes.
    const uint64_t total = uint64_t(height) * sizeof(uint8_t*) + rowBytes * height;
    // Keeps every size and offset within the signed 32-bit range that the record and callers use.
    if (rowBytes > 0x7FFFFFFF || total > 0x7FFFFFFF) return false;
    auto* block = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size_t(total) + 1));
    if (!block) return false;
    auto** rows = reinterpret_cast<uint8_t**>(block);
    uint8_t* pixels = block + size_t(height) * sizeof(uint8_t*);
    // Row y starts y * rowBytes into the pixel area, so the rows are contiguous, top row first.
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * size_t(rowBytes);
    *data = PngData{width, height, 8, colorType, uint32_t(rowBytes), rows};
    return true;
}

std::vector<uint8_t> ReadAll(PngReadCallback read, void* user)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        // Asks for up to 64 KiB at a time; a return of zero or less ends the read, and whatever
        // arrived so far is kept.
        int32_t got = read(user, chunk, sizeof chunk);
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// A 16-bit channel to 8 bits, rounded to nearest.
uint8_t Reduce(uint16_t value)
{
    // Scales 0..65535 onto 0..255 with rounding: 65535 gives 255, 32768 gives 128, 0 gives 0.
    return uint8_t((uint32_t(value) * 255 + 32767) / 65535);
}

// The frame as 64-bit RGBA with 16-bit channels, for files with 16-bit samples; false when the
// codecs offer no such form.
bool CopyRgba64(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, UINT width, UINT height,
                std::vector<uint16_t>* pixels)
{
    WICPixelFormatGUID native{};
    if (FAILED(frame->GetPixelFormat(&native))) return false;
    pixels->assign(size_t(width) * height * 4, 0);
    // A frame with no pixels succeeds with nothing copied.
    if (pixels->empty()) return true;
    // The size is in bytes, two per 16-bit channel; the stride is width * 8.
    const UINT size = UINT(pixels->size() * 2);
    auto* bytes = reinterpret_cast<BYTE*>(pixels->data());
    if (native == GUID_WICPixelFormat64bppRGBA)
        return SUCCEEDED(frame->CopyPixels(nullptr, width * 8, size, bytes));
    // These native forms carry no alpha, so grey is copied into all three colour channels and
    // alpha is set fully opaque.
    if (native == GUID_WICPixelFormat48bppRGB || native == GUID_WICPixelFormat16bppGray) {
        const bool grey = native == GUID_WICPixelFormat16bppGray;
        const size_t channels = grey ? 1 : 3;
        std::vector<uint16_t> samples(size_t(width) * height * channels);
        if (FAILED(frame->CopyPixels(nullptr, UINT(width * channels * 2), UINT(samples.size() * 2),
                                     reinterpret_cast<BYTE*>(samples.data()))))
            return false;
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
            const uint16_t* from = samples.data() + i * channels;
            uint16_t* to = pixels->data() + i * 4;
            to[0] = from[0];
            to[1] = from[grey ? 0 : 1];
            to[2] = from[grey ? 0 : 2];
            to[3] = 0xFFFF;
        }
        return true;
    }
    // Any other native form goes through a WIC converter to 64-bit RGBA.
    ComPtr<IWICFormatConverter> converter;
    return SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
           SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat64bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                           0, WICBitmapPaletteTypeCustom)) &&
           SUCCEEDED(converter->CopyPixels(nullptr, width * 8, size, bytes));
}

// The frame as 8-bit BGRA.
bool CopyBgra32(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, UINT width, UINT height,
                std::vector<uint8_t>* pixels)
{
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    pixels->assign(size_t(width) * height * 4, 0);
    // The converter yields B, G, R, A in that order, four bytes a pixel, so the stride is width *
    // 4.
    return pixels->empty() ||
           SUCCEEDED(converter->CopyPixels(nullptr, width * 4, UINT(pixels->size()), pixels->data()));
}

// Decodes the file into 8-bit rows: RGBA (colour type 6) when the file has any alpha, an alpha
// channel or a tRNS chunk, and RGB (colour type 2) otherwise, whatever its own colour type.
bool Decode(const std::vector<uint8_t>& file, PngData* data)
{
    Header header;
    if (!ReadHeader(file, &header)) return false;
    // The output layout is chosen from the file's own chunks before decoding, so a grey file that
    // has tRNS still comes out as RGBA.
    const int32_t colorType = header.HasAlpha() ? PngColorRgba : PngColorRgb;

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    // The WIC stream reads straight from the caller's byte vector, which outlives every interface
    // released at the end of this function.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), DWORD(file.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)))
        return false;
    // Eight bytes a pixel is the largest intermediate buffer (64-bit RGBA), so this bound keeps
    // each buffer within 0x7FFFFFFF bytes.
    if (uint64_t(width) * height > 0x7FFFFFFF / 8) return false;

    // Straight RGBA, 8 bits a channel, rows top first.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    std::vector<uint16_t> wide;
    // The 16-bit path is tried only for 16-bit files; when it fails, decoding falls back to the
    // 8-bit converter below.
    if (header.bitDepth == 16 && CopyRgba64(factory.Get(), frame.Get(), width, height, &wide)) {
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = Reduce(wide[i]);
    } else {
        std::vector<uint8_t> bgra;
        if (!CopyBgra32(factory.Get(), frame.Get(), width, height, &bgra)) return false;
        // Swaps blue and red to turn BGRA into RGBA.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = bgra[i + 2];
            rgba[i + 1] = bgra[i + 1];
            rgba[i + 2] = bgra[i];
            rgba[i + 3] = bgra[i + 3];
        }
    }

    // Allocate fills *data only on success, and every earlier failure returns before this point,
    // so a failed decode leaves the record untouched.
    if (!Allocate(data, width, height, colorType)) return false;
    const size_t pixelBytes = colorType == PngColorRgba ? 4 : 3;
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* from = rgba.data() + size_t(y) * width * 4;
        uint8_t* to = data->Rows[y];
        // Copies the first 3 or 4 bytes of each RGBA pixel, so RGB output drops the alpha byte.
        for (UINT x = 0; x < width; ++x, from += 4, to += pixelBytes) std::memcpy(to, from, pixelBytes);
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
    // Both counts stay at 1 because the object lives on Encode's stack and must never delete
    // itself.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }    // lives on the caller's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override
    {
        // The callback must report exactly count bytes; any other value, a partial count included,
        // marks the stream failed and fails the write.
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
            // A zero move from the current position or the end just reports the position, and so
            // does a seek to the current position; with 100 bytes written, a seek to 100 succeeds
            // while a seek to 0 fails.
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
    // Reports only the stream type and, as its size, the bytes written so far.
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
    // Advanced only by writes that the callback fully accepted.
    ULONGLONG m_position = 0;
    bool m_failed = false;
};

bool Encode(const PngData* data, PngWriteCallback write, void* user)
{
    // Any colour type other than 6 is read as 3-byte RGB rows.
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
            // RGB input gets an opaque alpha of 255 in the buffer.
            to[3] = rgba ? from[3] : 255;
        }
    }
    CallbackStream output(write, user);
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // For RGB input the fourth byte is declared unused, so the encoder writes no alpha channel.
    WICPixelFormatGUID format = rgba ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppBGR;
    // The chain stops at the first failing step; the final Failed() check also catches a short
    // write whatever the encoder itself returned.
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
    // Returns 1 on success and 0 on any failure.
    if (!data || !read) return 0;
    // Keeps C++ exceptions, such as a failed vector allocation, from leaving through the C
    // interface; they end as 0.
    try {
        // COM stays initialised until Decode has released every interface it created.
        ComScope com;
        return Decode(ReadAll(read, user), data) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t __stdcall WritePngEx(PngData* data, PngWriteCallback write, void* user)
{
    // Rows must point at a block such as AllocatePngData or ReadPngEx leaves in the record.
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
    // Rows is the start of the single block from Allocate, so one HeapFree releases both the table
    // and the pixels; clearing it makes a second call return 0.
    HeapFree(GetProcessHeap(), 0, data->Rows);
    data->Rows = nullptr;
    return 1;
}

extern "C" int32_t __stdcall AllocatePngData(PngData* data, uint32_t width, uint32_t height, int32_t colorType)
{
    // Returns 0 for a null record or for sizes beyond Allocate's limit.
    return data && Allocate(data, width, height, colorType) ? 1 : 0;
}
