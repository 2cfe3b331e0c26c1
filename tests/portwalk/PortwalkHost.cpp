// A host program for Portwalk.dll: loads it by full path and calls one export.
//   portwalk_host DLL GetSupportPorts SECTION
//   portwalk_host DLL CheckDeviceNew VENDOR MODE PRODUCT...
//   portwalk_host DLL CheckDevice VENDOR FLAG PRODUCT...
//   portwalk_host DLL EnumDeviceFromTable SECTION VENDOR PORTINDEX PRODUCT...
// The exit code is the export's answer; 200 and up: the call could not be made (210: the
// export left its arguments on the stack).
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "StdcallCheck.h"

namespace {

using GetSupportPortsFn = UINT(WINAPI*)(const wchar_t*);
using CheckDeviceNewFn = BOOLEAN(WINAPI*)(const wchar_t*, const wchar_t*, int32_t, int32_t);
using CheckDeviceFn = BOOLEAN(WINAPI*)(const wchar_t*, const wchar_t*, int32_t, BOOLEAN);
using EnumDeviceFromTableFn = BOOLEAN(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                               int32_t, int32_t);

std::vector<wchar_t> ProductList(wchar_t** args, int count)
{
    std::vector<wchar_t> list(5 * (count > 0 ? count : 1), L'\0');
    for (int i = 0; i < count; ++i)
        wcsncpy(&list[5 * i], args[i], 4);
    return list;
}

template <class Function>
Function As(FARPROC entry)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 200;
    HMODULE library = LoadLibraryW(argv[1]);
    if (!library)
        return 201;
    const std::wstring name = argv[2];
    const std::string narrowName(name.begin(), name.end());
    FARPROC entry = GetProcAddress(library, narrowName.c_str());
    if (!entry)
        return 202;

    if (name == L"GetSupportPorts")
        return static_cast<int>(testsupport::CallStdcall(As<GetSupportPortsFn>(entry), argv[3]));
    if (name == L"CheckDeviceNew" && argc >= 5) {
        auto list = ProductList(argv + 5, argc - 5);
        return testsupport::CallStdcall(As<CheckDeviceNewFn>(entry), argv[3], list.data(),
                                        argc - 5, _wtoi(argv[4]));
    }
    if (name == L"CheckDevice" && argc >= 5) {
        auto list = ProductList(argv + 5, argc - 5);
        return testsupport::CallStdcall(As<CheckDeviceFn>(entry), argv[3], list.data(), argc - 5,
                                        static_cast<BOOLEAN>(_wtoi(argv[4])));
    }
    if (name == L"EnumDeviceFromTable" && argc >= 6) {
        auto list = ProductList(argv + 6, argc - 6);
        return testsupport::CallStdcall(As<EnumDeviceFromTableFn>(entry), argv[3], argv[4],
                                        list.data(), argc - 6, _wtoi(argv[5]));
    }
    return 203;
}
