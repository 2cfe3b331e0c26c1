// The settings file and the device-class match: the device at a configured location.
#pragma once

#include <cstdint>

#include "PortwalkOs.h"

namespace portwalk {

constexpr size_t HostFolderUnits = 256;   // 255 characters and the terminator

// The host program's folder, without a trailing backslash; empty when it did not fit.
extern wchar_t HostFolder[HostFolderUnits];

// The maker's own USB vendor identifier, compared with case.
extern const wchar_t OwnUsbVendorId[];

// Fills HostFolder; false when the executable's folder does not fit it.
bool LoadHostFolder(PortwalkOs& os);

uint32_t GetSupportPorts(PortwalkOs& os, const wchar_t* section);
bool EnumDeviceFromTable(PortwalkOs& os, const wchar_t* section, const wchar_t* vendor,
                         const wchar_t* products, int32_t count, int32_t portIndex);

}  // namespace portwalk
