// The Windows calls behind the library's OS interface.
#pragma once

#include "FitcheckOs.h"

namespace fitcheck {

// Each override forwards to one Windows call with any fixed arguments filled in and returns its
// failure signal unchanged, so every decision stays with the callers; Exports.cpp keeps one as a
// function-local static.
class RealFitcheckOs final : public FitcheckOs {
public:
    HDEVINFO OpenClassSet(const GUID& setupClass) override;
    BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    // size is the buffer's length in bytes, not characters.
    BOOL DeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                BYTE* buffer, DWORD size) override;
    void CloseClassSet(HDEVINFO set) override;
    // Must be called straight after the failing call, before anything else that may change the
    // thread's last error.
    DWORD LastError() override;
    void ShowMessage(const char* text, const char* caption) override;
    // The caller sets dwOSVersionInfoSize first; it selects the short or the extended form.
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
    // commandLine must be writable, as CreateProcessW may change it.
    BOOL StartProcess(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles,
                      DWORD creationFlags, STARTUPINFOW* startup, PROCESS_INFORMATION* info) override;
    DWORD WaitFor(HANDLE handle, DWORD milliseconds) override;
    BOOL ProcessExitCode(HANDLE process, DWORD* exitCode) override;
    void CloseKernelHandle(HANDLE handle) override;
    void DebugLine(const char* text) override;
};

}  // namespace fitcheck
