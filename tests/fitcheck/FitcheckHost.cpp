// Loads Fitcheck.dll from beside itself and calls one export:
//   fitcheck_host <export> [folder [file]]
// A query's answer becomes the exit code. OnBeforeInstallA gets the folder as ANSI text; after
// it returns, the debugger line "returned" tells whether file exists at that moment.
// Exit codes 200 and up: the library or the export was not found (210: OnBeforeInstallA left
// its argument on the stack).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "StdcallCheck.h"

int main(int argc, char** argv)
{
    if (argc < 2) return 201;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dll(path, n);
    dll = dll.substr(0, dll.find_last_of('\\') + 1) + "Fitcheck.dll";
    HMODULE library = LoadLibraryA(dll.c_str());
    if (!library) return 200;
    FARPROC entry = GetProcAddress(library, argv[1]);
    if (!entry) return 202;
    void* address = reinterpret_cast<void*>(entry);

    const std::string name = argv[1];
    if (name == "OnBeforeInstallA") {
        testsupport::CallStdcall(reinterpret_cast<void(__stdcall*)(const char*)>(address),
                                 argc > 2 ? argv[2] : nullptr);
        if (argc > 3) {
            const bool exists = GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES;
            OutputDebugStringA(exists ? "returned; file exists" : "returned; file missing");
        }
        return 0;
    }
    if (name == "GetWiFiType" || name == "GetSupportedType")
        return reinterpret_cast<int32_t(__cdecl*)()>(address)();
    return reinterpret_cast<BOOLEAN(__cdecl*)()>(address)();
}
