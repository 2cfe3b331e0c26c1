// Debugger lines of the library.
#include "Trace.h"

#include <cstdarg>
#include <cstdio>

namespace fitcheck {

void Trace(FitcheckOs& os, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    os.DebugLine(line);
}

}  // namespace fitcheck
