// Temporary folders under %TEMP%, one per owner.
#include "TempFolder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace testsupport {
namespace {

// Shared by all threads, so two folders made at the same moment in one process still get different
// names.
std::atomic<unsigned> counter{0};

void MakeParents(const std::wstring& filePath)
{
    // Creates each folder named along the path, in turn, up to the last backslash. The search
    // starts at index 3 to pass over a drive root such as C:\. Folders that already exist fail and
    // are ignored.
    for (size_t at = filePath.find(L'\\', 3); at != std::wstring::npos; at = filePath.find(L'\\', at + 1))
        CreateDirectoryW(filePath.substr(0, at).c_str(), nullptr);
}

}  // namespace

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW returns more than the buffer when the path does not fit, and 0 when it fails.
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    for (;;) {
        // The name is made of the process id, the counter and 16 bits of the tick count. A name
        // that is already taken just makes the loop try the next one.
        std::wstring candidate = std::wstring(base) + L"tg-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount() & 0xFFFF);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) { m_path = candidate; return; }
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a temporary folder");
    }
}

TempFolder::~TempFolder() { DeleteTree(m_path); }

void TempFolder::WriteFile(const std::wstring& relativePath, const std::string& bytes) const
{
    std::wstring path = *this / relativePath;
    MakeParents(path);
    // CREATE_ALWAYS replaces any file already there, and its parent folders exist by this point.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) throw std::runtime_error("cannot write a test file");
}

// Reads 4096 bytes at a time until a read returns nothing or fails. A missing file and an empty
// file both give an empty string.
std::string ReadWholeFile(const std::wstring& path)
{
    // The sharing flags let it read a file that another process still holds open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::string TempFolder::ReadFile(const std::wstring& relativePath) const
{
    return ReadWholeFile(*this / relativePath);
}

bool TempFolder::Exists(const std::wstring& relativePath) const
{
    return GetFileAttributesW((*this / relativePath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Depth first: it empties each subfolder before removing it. Attributes are reset first so that
// read-only files and folders can be deleted. Failures are ignored.
void DeleteTree(const std::wstring& path)
{
    // Without this check an empty path would turn into a search of "\*".
    if (path.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(path.c_str());
}

}  // namespace testsupport
