// What each export answers: the checks with every exception turned into the failure answer,
// so nothing unwinds into the caller (not even bad_alloc).
#pragma once

#include "FitcheckOs.h"

#include <cstdint>

namespace fitcheck::answers {

int32_t GetWiFiType(FitcheckOs& os) noexcept;
BOOLEAN IsZ77WiFi(FitcheckOs& os) noexcept;
BOOLEAN Fitcheck(FitcheckOs& os) noexcept;
BOOLEAN FitcheckFarLane(FitcheckOs& os) noexcept;
int32_t GetSupportedType(FitcheckOs& os) noexcept;
void OnBeforeInstallA(FitcheckOs& os, const char* folder) noexcept;

}  // namespace fitcheck::answers
