// The end of a process whose programming contract broke.
#include "vcl/ContractAssert.h"

#include <windows.h>

#include <cstdio>
#include <string>

void ContractFailed(const char* expression, const char* file, int line)
{
    std::string text = std::string("Assertion failed: ") + expression + ", file " + file +
                       ", line " + std::to_string(line);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    OutputDebugStringA(text.c_str());
    TerminateProcess(GetCurrentProcess(), ContractFailedExitCode);
    for (;;)
        ExitProcess(ContractFailedExitCode);   // not reached: TerminateProcess does not return
}
