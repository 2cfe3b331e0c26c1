// A setup file's section read once, answering each key as the profile functions would.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class SetupFile {
public:
    // Reads the section of the private-profile file at path now, whole, however long; a
    // missing file or section answers every key with its fallback. A section too long to hold
    // in memory is not kept: each key is then read from the file when it is asked for.
    explicit SetupFile(std::wstring path, const wchar_t* section = L"Setup");

    // What GetPrivateProfileStringW(section, key, fallback, buffer, size, path) leaves in a
    // buffer of size units (size - 1 characters at most): the value, or the fallback without
    // its trailing spaces, each without one pair of enclosing quotation marks.
    std::wstring ReadText(const wchar_t* key, const wchar_t* fallback, DWORD size) const;

    const std::wstring& GetPath() const { return m_path; }

private:
    using Entry = std::pair<std::wstring, std::optional<std::wstring>>;   // no '=': no value

    const std::optional<std::wstring>* Find(const wchar_t* key) const;

    std::wstring m_path;
    std::wstring m_section;
    bool m_perKey = false;      // the section did not fit in memory: ask the file for each key
    bool m_fileOpens = false;   // a file that does not open gives fallbacks as they are
    std::vector<Entry> m_entries;   // in file order: the first of equal keys answers
};

// The launcher's own "AppSetup.ini" in its module folder, read on first use and kept for the
// process.
const SetupFile& LauncherSetup();
