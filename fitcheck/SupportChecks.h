// Support checks for Sky-Lane! and Far-Lane!, and their registry records.
#pragma once

#include "FitcheckOs.h"

#include <cstdint>

namespace fitcheck {

constexpr const char* VeldKey = "SOFTWARE\\KELV\\VELD\\";
constexpr const char* SkyLaneKey = "SOFTWARE\\KELV\\Nest Vault\\Sky-Lane!";
constexpr DWORD RegTextBytes = 255;   // terminator included

// Fills the version record: the extended form first, then the plain one; zero when both fail.
void GetOsInfo(FitcheckOs& os, OSVERSIONINFOEXA* info);
bool PassesOsTest(FitcheckOs& os);

// REG_SZ into a text of RegTextBytes + 1 bytes (always terminated) or REG_DWORD into a
// 32-bit number (exactly 4 bytes read).
bool ReadHklmValue(FitcheckOs& os, const char* key, DWORD type, const char* name, void* result);
bool ReadFitcheckValue(FitcheckOs& os, DWORD* result);
bool WriteSkyLaneDword(FitcheckOs& os, const char* name, DWORD value);
bool WriteSkyLaneType(FitcheckOs& os, DWORD value);

bool IsZ97SeriesBoard(FitcheckOs& os);

bool Fitcheck(FitcheckOs& os);
bool FitcheckFarLane(FitcheckOs& os);
int32_t GetSupportedType(FitcheckOs& os);

}  // namespace fitcheck
