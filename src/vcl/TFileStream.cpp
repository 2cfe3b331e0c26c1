// File streams on CreateFileW.
#include "vcl/TFileStream.h"

#include "vcl/Exception.h"

namespace {

// FormatMessageW allocates the text itself, hence LocalFree; a failed lookup gives length 0 and an
// empty reason.
std::wstring SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    // The trailing line break is stripped so the reason closes the exception message cleanly.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r'))
        reason.pop_back();
    return reason;
}

// Only bits 0x00F0 count; fmShareCompat, fmShareExclusive and any other value share nothing.
DWORD ShareFlags(uint16_t mode)
{
    switch (mode & 0x00F0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
    }
}

}  // namespace

TFileStream::TFileStream(const std::wstring& fileName, uint16_t mode) : m_fileName(fileName)
{
    // Every bit of 0xFF00 must be set to count as fmCreate, which then forces write-only access.
    bool create = (mode & fmCreate) == fmCreate;
    DWORD access = GENERIC_READ;
    // The low two bits give access: 0 read, 1 write, 2 read and write, 3 read. For 0x22
    // (fmOpenReadWrite | fmShareDenyWrite) the file opens read-write, shared for reading only.
    if (create || (mode & 3) == fmOpenWrite)
        access = GENERIC_WRITE;
    else if ((mode & 3) == fmOpenReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = create ? ShareFlags(mode & 0x00F0) : ShareFlags(mode);
    // CREATE_ALWAYS truncates an existing file; OPEN_EXISTING fails when the file is absent.
    m_file.Reset(CreateFileW(fileName.c_str(), access, share, nullptr,
                             create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file) {
        std::wstring reason = SystemReason(GetLastError());
        if (create)
            throw EFCreateError(L"Cannot create file \"" + fileName + L"\". " + reason);
        throw EFOpenError(L"Cannot open file \"" + fileName + L"\". " + reason);
    }
}

TFileStream::~TFileStream() = default;

// A count of zero or less returns 0 without a call; a failed read also returns 0.
int TFileStream::Read(void* buffer, int count)
{
    DWORD done = 0;
    if (count <= 0 || !ReadFile(m_file.Get(), buffer, DWORD(count), &done, nullptr))
        return 0;
    return int(done);
}

int TFileStream::Write(const void* buffer, int count)
{
    DWORD done = 0;
    if (count <= 0 || !WriteFile(m_file.Get(), buffer, DWORD(count), &done, nullptr))
        return 0;
    return int(done);
}

// origin indexes the table, so its values 0, 1 and 2 mean begin, current and end; the result is
// the new absolute position, or -1 on failure.
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    static constexpr DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_file.Get(), distance, &position, methods[origin]))
        return -1;
    return position.QuadPart;
}
