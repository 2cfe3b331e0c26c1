// A setup file's section read once; its keys answered with the profile functions' rules.
#include "launcher/SetupFile.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "launcher/ModulePaths.h"

namespace {

constexpr DWORD FirstSectionSize = 4096;

// The file the profile functions read for path: a bare file name lies in the Windows folder.
std::wstring ProfileFilePath(const std::wstring& path)
{
    if (path.find_first_of(L"\\/") != std::wstring::npos)
        return path;
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\" + path;
}

// The buffer to try after one of size units was too small. The answer holds at most one unit
// per byte of the file (no character and no line end takes less) and the zero of a last line
// without a line end; with the closing zero and the unit that tells a whole section from a cut
// one, the file's size and 4 serve at once. Doubling covers a file that grows meanwhile. Past
// what one call can be given, no read serves: std::bad_alloc.
DWORD NextSectionSize(DWORD size, const std::wstring& path)
{
    ULONGLONG next = 2ull * size;
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    if (GetFileAttributesExW(ProfileFilePath(path).c_str(), GetFileExInfoStandard, &file))
        next = std::max(next, (ULONGLONG(file.nFileSizeHigh) << 32 | file.nFileSizeLow) + 4);
    if (next > MAXDWORD)
        throw std::bad_alloc();
    return DWORD(next);
}

// The whole section as "key=value" strings, each ended by a zero, in file order, however long.
// The profile function answers size - 2 when the section did not fit.
std::vector<wchar_t> ReadSection(const std::wstring& path, const wchar_t* section)
{
    for (DWORD size = FirstSectionSize;; size = NextSectionSize(size, path)) {
        std::vector<wchar_t> text(size);
        DWORD length = GetPrivateProfileSectionW(section, text.data(), size, path.c_str());
        if (length + 2 < size) {
            text.resize(length + 1);
            return text;
        }
    }
}

// What the profile functions take for blanks around key names and values, in ANSI and UTF-16
// files alike: tab, line feed, vertical tab, form feed, carriage return, Ctrl-Z and space.
// Nothing else: the no-break space, the other Unicode spaces, 0x1C to 0x1F, the next-line
// character and the byte order mark stay part of a name or value, although iswspace takes some
// of them. Under wine the section read has trimmed with this same set already.
bool IsProfileBlank(wchar_t c)
{
    return (c >= L'\t' && c <= L'\r') || c == 0x1A || c == L' ';
}

std::wstring Trimmed(const wchar_t* begin, const wchar_t* end)
{
    while (begin < end && IsProfileBlank(*begin)) ++begin;
    while (end > begin && IsProfileBlank(end[-1])) --end;
    return std::wstring(begin, end);
}

// Whether the profile functions open the file: a file that is merely missing counts as an
// empty one, a folder that is missing or a file that cannot be read does not.
bool ProfileFileOpens(const std::wstring& path)
{
    HANDLE file = CreateFileW(ProfileFilePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return true;
}

// A fallback loses its trailing spaces, its first character always stays.
std::wstring WithoutTrailingSpaces(const wchar_t* fallback)
{
    std::wstring text = fallback ? fallback : L"";
    size_t end = text.size();
    while (end > 1 && text[end - 1] == L' ') --end;
    text.resize(end);
    return text;
}

// The copy into a buffer of size units. With quotes dropped, a text that starts and ends with
// the same quotation mark loses both; the closing one is dropped as the last character of the
// copy whenever the buffer holds at least the text after the opening one, so a buffer exactly
// that long loses the character before the closing quote as well, as the platform does.
std::wstring ProfileCopy(const std::wstring& text, DWORD size, bool dropQuotes)
{
    const bool quoted = dropQuotes && text.size() > 1 && (text[0] == L'\'' || text[0] == L'"') &&
                        text.back() == text[0];
    const size_t begin = quoted ? 1 : 0;
    const size_t length = text.size() - begin;   // with the closing quote
    std::wstring copy = text.substr(begin, std::min<size_t>(length, size - 1));
    if (quoted && size >= length && !copy.empty())
        copy.pop_back();
    return copy;
}

}  // namespace

SetupFile::SetupFile(std::wstring path, const wchar_t* section)
    : m_path(std::move(path)), m_section(section)
{
    try {
        std::vector<wchar_t> text = ReadSection(m_path, section);
        for (const wchar_t* line = text.data(); *line; line += std::wcslen(line) + 1) {
            const wchar_t* end = line + std::wcslen(line);
            const wchar_t* equals = std::find(line, end, L'=');
            if (equals == end)
                m_entries.emplace_back(Trimmed(line, end), std::nullopt);
            else
                m_entries.emplace_back(Trimmed(line, equals), Trimmed(equals + 1, end));
        }
    } catch (const std::bad_alloc&) {
        // Too long to hold: each key is asked of the file itself, as the platform answers it.
        m_entries.clear();
        m_perKey = true;
        return;
    }
    // Entries prove the file opened; only an empty answer leaves it to be asked.
    m_fileOpens = !m_entries.empty() || ProfileFileOpens(m_path);
}

const std::optional<std::wstring>* SetupFile::Find(const wchar_t* key) const
{
    for (const Entry& entry : m_entries)
        if (CompareStringOrdinal(entry.first.c_str(), -1, key, -1, TRUE) == CSTR_EQUAL)
            return &entry.second;
    return nullptr;
}

std::wstring SetupFile::ReadText(const wchar_t* key, const wchar_t* fallback, DWORD size) const
{
    if (size == 0)
        return {};
    if (m_perKey) {
        std::vector<wchar_t> buffer(size);
        DWORD length = GetPrivateProfileStringW(m_section.c_str(), key, fallback, buffer.data(),
                                                size, m_path.c_str());
        return std::wstring(buffer.data(), length);
    }
    const std::optional<std::wstring>* value = Find(key);
    if (value && *value)
        return ProfileCopy(**value, size, true);
    return ProfileCopy(WithoutTrailingSpaces(fallback), size, m_fileOpens);
}

const SetupFile& LauncherSetup()
{
    static const SetupFile* setup = new SetupFile(GetModuleDir() + L"AppSetup.ini");
    return *setup;
}
