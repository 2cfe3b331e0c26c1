// A fresh temporary folder, deleted with everything in it when the owner goes.
#pragma once

#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }           // no trailing backslash
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

    // Writes bytes to a file below the folder, making the folders between.
    void WriteFile(const std::wstring& relativePath, const std::string& bytes) const;
    std::string ReadFile(const std::wstring& relativePath) const;  // empty when missing
    bool Exists(const std::wstring& relativePath) const;

private:
    std::wstring m_path;
};

// The whole content of a file (shared with writers); empty when it cannot be opened.
std::string ReadWholeFile(const std::wstring& path);

// Deletes a folder tree, read-only files included.
void DeleteTree(const std::wstring& path);

}  // namespace testsupport
