// The device checks: is a device of this vendor and product list on a port the mode names?
#pragma once

#include <cstdint>

#include "PortwalkOs.h"

namespace portwalk {

bool CheckDeviceNew(PortwalkOs& os, const wchar_t* vendor, const wchar_t* products, int32_t count,
                    int32_t portMode);
// The flag has no effect; the port mode is the one the last CheckDeviceNew set.
bool CheckDevice(PortwalkOs& os, const wchar_t* vendor, const wchar_t* products, int32_t count,
                 uint8_t flag);

// Back to the state of a freshly loaded library (for tests: the state is process-wide).
void ResetLibraryState();

}  // namespace portwalk
