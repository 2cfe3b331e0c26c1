// A setup file's section read once; its keys answered with the profile functions' rules.
#include "launcher/SetupFile.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "launcher/ModulePaths.h"

namespace {

constexpr DWORD FirstSectionSize = 4096;

// The section as "key=value" strings, each ended by a zero, in file order. The profile
// function answers size - 2 when the section did not fit.
std::vector<wchar_t> ReadSection(const std::wstring& path, const wchar_t* section)
{
    for (DWORD size = FirstSectionSize;; size *= 4) {
        std::vector<wchar_t> text(size);
        DWORD length = GetPrivateProfileSectionW(section, text.data(), size, path.c_str());
        if (length + 2 < size || size >= 0x1000000) {
            text.resize(std::min<size_t>(length + 1, size));
            return text;
        }
    }
}

bool IsProfileBlank(wchar_t c)
{
    return std::iswspace(c) || c == 0x1A;   // the profile reader also takes Ctrl-Z for a blank
}

std::wstring Trimmed(const wchar_t* begin, const wchar_t* end)
{
    while (begin < end && IsProfileBlank(*begin)) ++begin;
    while (end > begin && IsProfileBlank(end[-1])) --end;
    return std::wstring(begin, end);
}

// Whether the profile functions open the file: a file that is merely missing counts as an
// empty one, a folder that is missing or a file that cannot be read does not. A bare file name
// lies in the Windows folder for them.
bool ProfileFileOpens(const std::wstring& path)
{
    std::wstring full = path;
    if (path.find_first_of(L"\\/") == std::wstring::npos) {
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        full = std::wstring(windows) + L"\\" + path;
    }
    HANDLE file = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

SetupFile::SetupFile(std::wstring path, const wchar_t* section) : m_path(std::move(path))
{
    std::vector<wchar_t> text = ReadSection(m_path, section);
    for (const wchar_t* line = text.data(); *line; line += std::wcslen(line) + 1) {
        const wchar_t* end = line + std::wcslen(line);
        const wchar_t* equals = std::find(line, end, L'=');
        if (equals == end)
            m_entries.emplace_back(Trimmed(line, end), std::nullopt);
        else
            m_entries.emplace_back(Trimmed(line, equals), Trimmed(equals + 1, end));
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
