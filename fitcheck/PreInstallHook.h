// The pre-install hook: driver files, the driver-install library and the service installer.
#pragma once

#include "FitcheckOs.h"

namespace fitcheck {

constexpr size_t PathUnits = 260;   // every composed path, terminator included

// Driver-install library entry points, C convention.
using InitInstallHelpFn = int(__cdecl*)();
using UninitInstallHelpFn = int(__cdecl*)();
using InstallIoDrvFn = int(__cdecl*)(const char* folder);
using InstallQlexProviderFn = int(__cdecl*)(const char* folder);
using IsQlexSupportedFn = int(__cdecl*)();

void OnBeforeInstallA(FitcheckOs& os, const char* folder);
void InstallDriversFrom(FitcheckOs& os, const wchar_t* folder);
DWORD RunServiceInstaller(FitcheckOs& os, const wchar_t* folder);

// Through the ANSI code page, the whole text with its terminator; false when it does not fit.
bool ToWide(const char* text, wchar_t* out, size_t units);
bool ToNarrow(const wchar_t* text, char* out, size_t bytes);

}  // namespace fitcheck
