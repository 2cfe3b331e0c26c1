// The one narrow interface through which the library reaches Windows.
#pragma once

#include <windows.h>
#include <setupapi.h>

namespace fitcheck {

// One virtual per system call, with that call's own failure signal and no logic of its own.
// The DLL installs RealFitcheckOs; tests install a simulator.
struct FitcheckOs {
    virtual ~FitcheckOs() = default;

    // Device sets: SetupDiGetClassDevsW(class, NULL, NULL, DIGCF_PRESENT),
    // SetupDiEnumDeviceInfo, SetupDiGetDeviceRegistryPropertyW, SetupDiDestroyDeviceInfoList.
    virtual HDEVINFO OpenClassSet(const GUID& setupClass) = 0;      // INVALID_HANDLE_VALUE on failure
    virtual BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) = 0;
    virtual BOOL DeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                        BYTE* buffer, DWORD size) = 0;
    virtual void CloseClassSet(HDEVINFO set) = 0;
    virtual DWORD LastError() = 0;                                  // GetLastError

    // MessageBoxA(NULL, text, caption, MB_OK)
    virtual void ShowMessage(const char* text, const char* caption) = 0;

    // GetVersionExA on an OSVERSIONINFOEXA whose size field the caller sets.
    virtual BOOL QueryVersion(OSVERSIONINFOEXA* info) = 0;

    // Registry: RegOpenKeyExA, RegQueryValueExA, RegCreateKeyExA (default options),
    // RegSetValueExA, RegCloseKey.
    virtual LSTATUS OpenRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key) = 0;
    virtual LSTATUS QueryRegValue(HKEY key, const char* name, DWORD* type, BYTE* data,
                                  DWORD* size) = 0;
    virtual LSTATUS CreateRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key) = 0;
    virtual LSTATUS SetRegValue(HKEY key, const char* name, DWORD type, const BYTE* data,
                                DWORD size) = 0;
    virtual void CloseRegKey(HKEY key) = 0;

    // Libraries: LoadLibraryA, LoadLibraryW, GetProcAddress, FreeLibrary.
    virtual HMODULE LoadLibraryNarrow(const char* path) = 0;
    virtual HMODULE LoadLibraryWide(const wchar_t* path) = 0;
    virtual FARPROC FindProc(HMODULE module, const char* name) = 0;
    virtual void FreeLib(HMODULE module) = 0;

    // SHGetFolderPathW(NULL, CSIDL_SYSTEM | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path);
    // path holds MAX_PATH units.
    virtual HRESULT SystemFolder(wchar_t* path) = 0;

    // Files: PathFileExistsW, CopyFileW(from, to, FALSE), SetFileAttributesW.
    virtual BOOL PathExists(const wchar_t* path) = 0;
    virtual BOOL CopyFileReplacing(const wchar_t* from, const wchar_t* to) = 0;
    virtual BOOL SetAttributes(const wchar_t* path, DWORD attributes) = 0;

    // Processes: CreateProcessW(application, commandLine, NULL, NULL, inherit, flags, NULL,
    // NULL, startup, info), WaitForSingleObject, GetExitCodeProcess, CloseHandle.
    virtual BOOL StartProcess(const wchar_t* application, wchar_t* commandLine,
                              BOOL inheritHandles, DWORD creationFlags, STARTUPINFOW* startup,
                              PROCESS_INFORMATION* info) = 0;
    virtual DWORD WaitFor(HANDLE handle, DWORD milliseconds) = 0;
    virtual BOOL ProcessExitCode(HANDLE process, DWORD* exitCode) = 0;
    virtual void CloseKernelHandle(HANDLE handle) = 0;

    // One OutputDebugStringA call.
    virtual void DebugLine(const char* text) = 0;
};

}  // namespace fitcheck
