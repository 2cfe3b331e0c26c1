// Wireless-module detection: the search of the present network adapters' hardware identifiers.
#pragma once

#include "FitcheckOs.h"

#include <cstdint>

namespace fitcheck {

// The maker's own PCI subsystem vendor identifier, four hexadecimal digits; set at build time
// (FITCHECK_OWN_SUBSYSTEM_VENDOR_ID in fitcheck/CMakeLists.txt).
extern const char* const OwnSubsystemVendorId;

// {4D36E972-E325-11CE-BFC1-08002BE10318}
extern const GUID NetClassGuid;

class NetDeviceFinder {
public:
    // True when the first hardware identifier of a present device of the class contains the
    // text, ignoring case.
    bool FindNetDeviceHardwareId(FitcheckOs& os, const GUID& setupClass, const char* text) const;
};

// The process-wide finder: made at process attach or on first use, deleted at detach.
NetDeviceFinder& TheNetDeviceFinder();
void MakeNetDeviceFinder();
void DeleteNetDeviceFinder();

struct WiFiModule {
    const char* SubsystemDevice;   // four hexadecimal digits
    int32_t WiFiType;              // what GetWiFiType answers for it
    bool IsZ77;
};

// In test order: the first module found decides.
extern const WiFiModule WiFiModules[6];

int32_t GetWiFiType(FitcheckOs& os);
bool IsZ77WiFi(FitcheckOs& os);

}  // namespace fitcheck
