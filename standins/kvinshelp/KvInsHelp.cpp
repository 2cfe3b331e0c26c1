// KvInsHelp.dll stand-in: a driver-install library steered by KvInsHelp.ini beside the DLL.
// Every call, with its exact argument text, is appended to KvInsHelp.log beside the DLL,
// and so is the unload.
//
// [KvInsHelp]
// InitResult=1      ; what InitInstallHelp answers (0: failure)
// QlexResult=1      ; what IsQlexSupported answers (1: supported)
#include <windows.h>

#include <string>

namespace {

HMODULE g_module = nullptr;

std::wstring Beside(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

void Log(const std::string& text)
{
    const std::string line = text + "\r\n";
    HANDLE file = CreateFileW(Beside(L"KvInsHelp.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
}

int Setting(const wchar_t* key, int fallback)
{
    return int(GetPrivateProfileIntW(L"KvInsHelp", key, fallback, Beside(L"KvInsHelp.ini").c_str()));
}

std::string Argument(const char* text) { return text ? text : "(null)"; }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    if (reason == DLL_PROCESS_DETACH && !reserved) Log("unloaded");   // FreeLibrary, not process end
    return TRUE;
}

int __cdecl InitInstallHelp()
{
    Log("InitInstallHelp");
    return Setting(L"InitResult", 1);
}

int __cdecl UninitInstallHelp()
{
    Log("UninitInstallHelp");
    return 1;
}

int __cdecl InstallAcpiDrv(const char* folder)
{
    Log("InstallAcpiDrv UNEXPECTED " + Argument(folder));
    return 0;
}

int __cdecl InstallIoDrv(const char* folder)
{
    Log("InstallIoDrv " + Argument(folder));
    return 1;
}

int __cdecl InstallServiceProvider(const char* folder)
{
    Log("InstallServiceProvider UNEXPECTED " + Argument(folder));
    return 0;
}

int __cdecl InstallQlexProvider(const char* folder)
{
    Log("InstallQlexProvider " + Argument(folder));
    return 1;
}

int __cdecl IsQlexSupported()
{
    Log("IsQlexSupported");
    return Setting(L"QlexResult", 1);
}

}  // extern "C"
