// The process-wide binding of the board's ACPI access library, KvAcpi.dll.
#pragma once

#include "FitcheckOs.h"

#include <cstdint>

namespace fitcheck {

constexpr DWORD FeatureItem = 0x0007000E;

// The entry points this library calls; the rest are bound only. 32-bit stdcall on i386.
using AcpiInitFn = int(WINAPI*)();
using AcpiGetItemFn = int(WINAPI*)(DWORD item, DWORD* value);
using AcpiGGrpFn = int(WINAPI*)(DWORD selector, void* buffer, DWORD* size);
using AcpiCallMethodFn = int(WINAPI*)(void* groupData, void* buffer, DWORD* size);
using AcpiFirstArgFn = void*(WINAPI*)(void* argList);
using AcpiGetArgCountFn = int32_t(WINAPI*)(void* argList);
using AcpiNextArgFn = void*(WINAPI*)(void* arg);
using AcpiGetArgDataFn = void*(WINAPI*)(void* arg);

class AcpiLibrary {
public:
    // Made by the first call, from that call's path; later calls ignore theirs. Never freed.
    static AcpiLibrary& Instance(FitcheckOs& os, const char* path);
    // Forgets the binding (without unloading), so each test case starts as a fresh process.
    static void ForgetInstance();

    bool IsReady() const { return m_ready; }
    bool ProbeFeatureItem() const;   // true when the firmware lists FeatureItem
    DWORD ReadFeatureItem() const;

private:
    AcpiLibrary(FitcheckOs& os, const char* path);
    bool BindAcpiFunctions(FitcheckOs& os);

    bool m_ready = false;
    HMODULE m_module = nullptr;   // stays loaded for the life of the process
    FARPROC m_entries[13] = {};
};

}  // namespace fitcheck
