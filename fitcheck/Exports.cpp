// The library's exports and entry point, answering through the real OS interface.
#include "ExportAnswers.h"
#include "NetDeviceFinder.h"
#include "RealFitcheckOs.h"

namespace {

fitcheck::FitcheckOs& InstalledOs()
{
    static fitcheck::RealFitcheckOs os;
    return os;
}

}  // namespace

#define FITCHECK_EXPORT extern "C" __declspec(dllexport)

FITCHECK_EXPORT int32_t __cdecl GetWiFiType() { return fitcheck::answers::GetWiFiType(InstalledOs()); }
FITCHECK_EXPORT BOOLEAN __cdecl IsZ77WiFi() { return fitcheck::answers::IsZ77WiFi(InstalledOs()); }
FITCHECK_EXPORT BOOLEAN __cdecl Fitcheck() { return fitcheck::answers::Fitcheck(InstalledOs()); }
FITCHECK_EXPORT BOOLEAN __cdecl FitcheckFarLane() { return fitcheck::answers::FitcheckFarLane(InstalledOs()); }
FITCHECK_EXPORT int32_t __cdecl GetSupportedType() { return fitcheck::answers::GetSupportedType(InstalledOs()); }

FITCHECK_EXPORT void __stdcall OnBeforeInstallA(const char* folder)
{
    fitcheck::answers::OnBeforeInstallA(InstalledOs(), folder);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH) fitcheck::MakeNetDeviceFinder();
        else if (reason == DLL_PROCESS_DETACH) fitcheck::DeleteNetDeviceFinder();
    } catch (...) {}   // the finder holds nothing; a failed make is retried on first use
    return TRUE;
}
