// A simulated Windows for the library's OS interface: network adapters, version, registry,
// libraries with in-process fake entry points, files, processes and debugger lines.
#pragma once

#include "FitcheckOs.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fitcheck_test {

struct SimAdapter {
    std::vector<std::wstring> HardwareIds;   // first one first
    bool Unreadable = false;                 // reading its hardware identifiers fails
    bool Unterminated = false;               // the stored list fills the buffer, no terminators
};

struct SimRegValue {
    DWORD Type = REG_DWORD;
    std::string Bytes;
};

struct SimLibrary {
    std::map<std::string, FARPROC> Entries;
};

struct SimMessage {
    std::string Text, Caption;
    bool operator==(const SimMessage&) const = default;
};

class SimFitcheckOs : public fitcheck::FitcheckOs {
public:
    // Network adapters.
    std::vector<SimAdapter> Adapters;
    bool ClassSetFails = false;
    std::optional<DWORD> EnumErrorAt;        // index at which enumeration fails with EnumError
    DWORD EnumError = ERROR_INVALID_DATA;
    int SetsOpened = 0, SetsClosed = 0;
    std::vector<bool> TerminatorRoomSeen;    // per unterminated read: zeros after the buffer

    // Version: each query answers from here; sizes seen are recorded.
    bool ExtendedQueryWorks = true, PlainQueryWorks = true;
    DWORD Major = 6, Minor = 1;
    std::vector<DWORD> VersionSizesSeen;

    // Registry under HKEY_LOCAL_MACHINE: key -> value name -> value.
    std::map<std::string, std::map<std::string, SimRegValue>> Registry;
    bool WritesFail = false;
    std::vector<std::string> RegWrites;      // "name=value" of each REG_DWORD written, in order
    int KeysOpen = 0;

    // Libraries by path (narrow and wide loads share the map, as UTF-8).
    std::map<std::string, SimLibrary> Libraries;

    // Files: the paths that exist; copies fail when CopiesFail.
    std::set<std::wstring> ExistingPaths;
    std::optional<std::wstring> SystemFolderPath = L"C:\\windows\\system32";
    bool CopiesFail = false;

    // Processes.
    bool StartFails = false;
    DWORD WaitResult = WAIT_OBJECT_0;
    DWORD ExitCode = 0;
    std::vector<std::wstring> CommandLines;
    STARTUPINFOW LastStartup{};
    BOOL LastInherit = TRUE;
    DWORD LastFlags = 0xFFFFFFFF;
    const wchar_t* LastApplication = L"sentinel";
    int KernelHandlesOpen = 0;

    // Everything the library did, in order (loads, frees, copies, process steps, fake calls).
    std::vector<std::string> Events;
    std::vector<std::string> DebugLines;
    std::vector<SimMessage> Messages;

    void SetText(const std::string& key, const std::string& name, const std::string& text);
    void SetDword(const std::string& key, const std::string& name, DWORD value);
    std::optional<DWORD> Dword(const std::string& key, const std::string& name) const;

    HDEVINFO OpenClassSet(const GUID& setupClass) override;
    BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL DeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                BYTE* buffer, DWORD size) override;
    void CloseClassSet(HDEVINFO set) override;
    DWORD LastError() override { return m_lastError; }
    void ShowMessage(const char* text, const char* caption) override;
    BOOL QueryVersion(OSVERSIONINFOEXA* info) override;
    LSTATUS OpenRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key) override;
    LSTATUS QueryRegValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) override;
    LSTATUS CreateRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key) override;
    LSTATUS SetRegValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override;
    void CloseRegKey(HKEY key) override;
    HMODULE LoadLibraryNarrow(const char* path) override;
    HMODULE LoadLibraryWide(const wchar_t* path) override;
    FARPROC FindProc(HMODULE module, const char* name) override;
    void FreeLib(HMODULE module) override;
    HRESULT SystemFolder(wchar_t* path) override;
    BOOL PathExists(const wchar_t* path) override;
    BOOL CopyFileReplacing(const wchar_t* from, const wchar_t* to) override;
    BOOL SetAttributes(const wchar_t* path, DWORD attributes) override;
    BOOL StartProcess(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles,
                      DWORD creationFlags, STARTUPINFOW* startup, PROCESS_INFORMATION* info) override;
    DWORD WaitFor(HANDLE handle, DWORD milliseconds) override;
    BOOL ProcessExitCode(HANDLE process, DWORD* exitCode) override;
    void CloseKernelHandle(HANDLE handle) override;
    void DebugLine(const char* text) override { DebugLines.push_back(text); }

private:
    HMODULE Load(const std::string& path);

    DWORD m_lastError = 0;
    std::vector<std::string> m_openKeys;          // index + 1 is the HKEY value
    std::vector<std::string> m_loaded;            // index + 1 is the HMODULE value
};

std::string Narrow(const std::wstring& text);     // UTF-8, for messages and maps

}  // namespace fitcheck_test
