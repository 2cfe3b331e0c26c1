// Debugger lines of the library, written through its OS interface.
#pragma once

#include "FitcheckOs.h"

namespace fitcheck {

// printf-style; one debugger-output call per line.
void Trace(FitcheckOs& os, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace fitcheck
