// The library's exports and entry point: each export answers through the real OS interface
// and lets no exception out.
#include "NetDeviceFinder.h"
#include "PreInstallHook.h"
#include "RealFitcheckOs.h"
#include "SupportChecks.h"

namespace {

fitcheck::FitcheckOs& InstalledOs()
{
    static fitcheck::RealFitcheckOs os;
    return os;
}

}  // namespace

#define FITCHECK_EXPORT extern "C" __declspec(dllexport)

FITCHECK_EXPORT int32_t __cdecl GetWiFiType()
{
    try { return fitcheck::GetWiFiType(InstalledOs()); }
    catch (...) { return 0; }
}

FITCHECK_EXPORT BOOLEAN __cdecl IsZ77WiFi()
{
    try { return fitcheck::IsZ77WiFi(InstalledOs()) ? 1 : 0; }
    catch (...) { return 0; }
}

FITCHECK_EXPORT BOOLEAN __cdecl Fitcheck()
{
    try { return fitcheck::Fitcheck(InstalledOs()) ? 1 : 0; }
    catch (...) { return 0; }
}

FITCHECK_EXPORT BOOLEAN __cdecl FitcheckFarLane()
{
    try { return fitcheck::FitcheckFarLane(InstalledOs()) ? 1 : 0; }
    catch (...) { return 0; }
}

FITCHECK_EXPORT int32_t __cdecl GetSupportedType()
{
    try { return fitcheck::GetSupportedType(InstalledOs()); }
    catch (...) { return 0; }
}

FITCHECK_EXPORT void __stdcall OnBeforeInstallA(const char* folder)
{
    try { fitcheck::OnBeforeInstallA(InstalledOs(), folder); }
    catch (...) {}
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH) fitcheck::MakeNetDeviceFinder();
        else if (reason == DLL_PROCESS_DETACH) fitcheck::DeleteNetDeviceFinder();
    } catch (...) {}
    return TRUE;
}
