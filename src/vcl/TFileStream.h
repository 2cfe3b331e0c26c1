// A stream over a file, opened or created by name with the class library's mode flags.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/TStream.h"
#include "vcl/UniqueHandle.h"

constexpr uint16_t fmCreate = 0xFF00;          // create or truncate, open for writing
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;     // as fmShareExclusive
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
    // Raises EFOpenError (or EFCreateError with fmCreate) naming the file and the system's
    // reason when the file cannot be opened.
    TFileStream(const std::wstring& fileName, uint16_t mode);
    ~TFileStream() override;

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const std::wstring& GetFileName() const { return m_fileName; }
    HANDLE GetHandle() const { return m_file.Get(); }

private:
    std::wstring m_fileName;
    UniqueFile m_file;
};
