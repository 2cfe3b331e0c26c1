// The Windows calls behind the library's OS interface: pass-through only.
#include "RealFitcheckOs.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace fitcheck {

HDEVINFO RealFitcheckOs::OpenClassSet(const GUID& setupClass)
{
    // No enumerator and no window are given; DIGCF_PRESENT limits the set to devices now present.
    return SetupDiGetClassDevsW(&setupClass, nullptr, nullptr, DIGCF_PRESENT);
}

BOOL RealFitcheckOs::EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device)
{
    return SetupDiEnumDeviceInfo(set, index, device);
}

BOOL RealFitcheckOs::DeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                            BYTE* buffer, DWORD size)
{
    // The type and required-size pointers are null: a value larger than size fails with no hint of
    // the size it needs, and the caller learns why only through LastError.
    return SetupDiGetDeviceRegistryPropertyW(set, device, property, nullptr, buffer, size, nullptr);
}

void RealFitcheckOs::CloseClassSet(HDEVINFO set) { SetupDiDestroyDeviceInfoList(set); }

// Reads the calling thread's last error, so it must come right after the failing call, with no
// other Windows call between.
DWORD RealFitcheckOs::LastError() { return GetLastError(); }

void RealFitcheckOs::ShowMessage(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}

BOOL RealFitcheckOs::QueryVersion(OSVERSIONINFOEXA* info)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info));
#pragma GCC diagnostic pop
}

LSTATUS RealFitcheckOs::OpenRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key)
{
    return RegOpenKeyExA(root, subkey, 0, access, key);
}

LSTATUS RealFitcheckOs::QueryRegValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    return RegQueryValueExA(key, name, nullptr, type, data, size);
}

LSTATUS RealFitcheckOs::CreateRegKey(HKEY root, const char* subkey, REGSAM access, HKEY* key)
{
    // Opens the key when it exists and otherwise creates it non-volatile; class, security and
    // disposition are not used.
    return RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key,
                           nullptr);
}

LSTATUS RealFitcheckOs::SetRegValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    return RegSetValueExA(key, name, 0, type, data, size);
}

void RealFitcheckOs::CloseRegKey(HKEY key) { RegCloseKey(key); }

HMODULE RealFitcheckOs::LoadLibraryNarrow(const char* path) { return LoadLibraryA(path); }

HMODULE RealFitcheckOs::LoadLibraryWide(const wchar_t* path) { return LoadLibraryW(path); }

FARPROC RealFitcheckOs::FindProc(HMODULE module, const char* name)
{
    return GetProcAddress(module, name);
}

void RealFitcheckOs::FreeLib(HMODULE module) { FreeLibrary(module); }

HRESULT RealFitcheckOs::SystemFolder(wchar_t* path)
{
    // CSIDL_FLAG_CREATE creates the folder when it is missing; path must hold MAX_PATH units.
    return SHGetFolderPathW(nullptr, CSIDL_SYSTEM | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
}

BOOL RealFitcheckOs::PathExists(const wchar_t* path) { return PathFileExistsW(path); }

BOOL RealFitcheckOs::CopyFileReplacing(const wchar_t* from, const wchar_t* to)
{
    // FALSE lets the copy overwrite an existing target.
    return CopyFileW(from, to, FALSE);
}

BOOL RealFitcheckOs::SetAttributes(const wchar_t* path, DWORD attributes)
{
    return SetFileAttributesW(path, attributes);
}

BOOL RealFitcheckOs::StartProcess(const wchar_t* application, wchar_t* commandLine,
                                  BOOL inheritHandles, DWORD creationFlags, STARTUPINFOW* startup,
                                  PROCESS_INFORMATION* info)
{
    // Security attributes, environment and current folder are null, so the child gets the caller's
    // environment and current folder.
    return CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, creationFlags,
                          nullptr, nullptr, startup, info);
}

DWORD RealFitcheckOs::WaitFor(HANDLE handle, DWORD milliseconds)
{
    return WaitForSingleObject(handle, milliseconds);
}

BOOL RealFitcheckOs::ProcessExitCode(HANDLE process, DWORD* exitCode)
{
    return GetExitCodeProcess(process, exitCode);
}

void RealFitcheckOs::CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }

void RealFitcheckOs::DebugLine(const char* text) { OutputDebugStringA(text); }

}  // namespace fitcheck
