// Debugger lines of the library.
#include "Trace.h"

#include <cstdarg>
#include <cstdio>

namespace portwalk {

void Trace(PortwalkOs& os, const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    os.DebugLine(line);
}

}  // namespace portwalk
