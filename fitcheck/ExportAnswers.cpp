// What each export answers, with no exception let out.
#include "ExportAnswers.h"

#include "NetDeviceFinder.h"
#include "PreInstallHook.h"
#include "SupportChecks.h"

namespace fitcheck::answers {

int32_t GetWiFiType(FitcheckOs& os) noexcept
{
    // Any exception answers 0, the same as finding no module, so a caller cannot tell a failure
    // from an absence.
    try { return fitcheck::GetWiFiType(os); }
    catch (...) { return 0; }
}

BOOLEAN IsZ77WiFi(FitcheckOs& os) noexcept
{
    // BOOLEAN answers are only ever 0 or 1.
    try { return fitcheck::IsZ77WiFi(os) ? 1 : 0; }
    catch (...) { return 0; }
}

BOOLEAN Fitcheck(FitcheckOs& os) noexcept
{
    try { return fitcheck::Fitcheck(os) ? 1 : 0; }
    catch (...) { return 0; }
}

BOOLEAN FitcheckFarLane(FitcheckOs& os) noexcept
{
    try { return fitcheck::FitcheckFarLane(os) ? 1 : 0; }
    catch (...) { return 0; }
}

int32_t GetSupportedType(FitcheckOs& os) noexcept
{
    try { return fitcheck::GetSupportedType(os); }
    catch (...) { return 0; }
}

void OnBeforeInstallA(FitcheckOs& os, const char* folder) noexcept
{
    // Steps that ran before an exception stay done; nothing is undone.
    try { fitcheck::OnBeforeInstallA(os, folder); }
    catch (...) {}
}

}  // namespace fitcheck::answers
