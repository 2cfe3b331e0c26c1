// The exports of Portwalk.dll and its entry point. Each export answers its failure value
// rather than let anything escape into the caller.
#include <windows.h>

#include <cstdint>

#include "DeviceChecks.h"
#include "DeviceClassMatch.h"
#include "PortwalkApp.h"
#include "RealPortwalkOs.h"

namespace {

// A function-local static: made on the first export call and shared by all the exports until the
// library unloads.
portwalk::PortwalkOs& InstalledOs()
{
    static portwalk::RealPortwalkOs os;
    return os;
}

}  // namespace

extern "C" {

__declspec(dllexport) UINT __stdcall GetSupportPorts(const wchar_t* section)
{
    // An exception gives 1, the same answer as a missing settings file.
    try { return portwalk::GetSupportPorts(InstalledOs(), section); }
    catch (...) { return 1; }
}

__declspec(dllexport) BOOLEAN __stdcall EnumDeviceFromTable(const wchar_t* section,
                                                            const wchar_t* vendor,
                                                            const wchar_t* products, int32_t count,
                                                            int32_t portIndex)
{
    try {
        return portwalk::EnumDeviceFromTable(InstalledOs(), section, vendor, products, count,
                                             portIndex);
    } catch (...) {
        return 0;
    }
}

__declspec(dllexport) BOOLEAN __stdcall CheckDeviceNew(const wchar_t* vendor,
                                                       const wchar_t* products, int32_t count,
                                                       int32_t portMode)
{
    try { return portwalk::CheckDeviceNew(InstalledOs(), vendor, products, count, portMode); }
    catch (...) { return 0; }
}

__declspec(dllexport) BOOLEAN __stdcall CheckDevice(const wchar_t* vendor, const wchar_t* products,
                                                    int32_t count, BOOLEAN flag)
{
    try { return portwalk::CheckDevice(InstalledOs(), vendor, products, count, flag); }
    catch (...) { return 0; }
}

// Only process attach runs InitInstance, and its result decides whether the load succeeds; every
// other reason answers TRUE.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return portwalk::PortwalkApp().InitInstance();
    return TRUE;
}

}  // extern "C"
