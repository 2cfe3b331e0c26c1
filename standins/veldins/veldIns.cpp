// veldIns.exe stand-in: a service installer that reports how it was started. It appends to
// <own name>.log beside itself: its command line, module path, show-window request and working
// folder; then sleeps, writes <own name>.done and exits, as <own name>.ini beside it says:
//
// [veldIns]
// DelayMs=0
// ExitCode=0
#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// The module path without its extension: the stem of the log, marker and ini.
std::wstring Stem()
{
    const std::wstring path = ModulePath();
    const size_t dot = path.find_last_of(L'.');
    return dot == std::wstring::npos || dot < path.find_last_of(L'\\') ? path : path.substr(0, dot);
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void Append(const std::wstring& file, const std::wstring& text)
{
    const std::string line = Utf8(text) + "\r\n";
    HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(h, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::wstring stem = Stem(), log = stem + L".log", ini = stem + L".ini";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);

    Append(log, std::wstring(L"command line: ") + GetCommandLineW());
    Append(log, L"module: " + ModulePath());
    Append(log, std::wstring(L"show window: ") +
                (startup.dwFlags & STARTF_USESHOWWINDOW ? L"yes " : L"no ") +
                std::to_wstring(startup.wShowWindow));
    Append(log, std::wstring(L"folder: ") + folder);

    Sleep(GetPrivateProfileIntW(L"veldIns", L"DelayMs", 0, ini.c_str()));
    Append(stem + L".done", L"done");
    return int(GetPrivateProfileIntW(L"veldIns", L"ExitCode", 0, ini.c_str()));
}
