// Debugger lines of the library: one formatted line per call, through the seam.
#pragma once

#include "PortwalkOs.h"

namespace portwalk {

void Trace(PortwalkOs& os, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace portwalk
