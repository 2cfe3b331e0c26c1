// Programming contracts: a broken one names its expression, file and line and ends the process.
#pragma once

// Writes "Assertion failed: <expression>, file <file>, line <line>" to stderr and as one
// debugger line (OutputDebugStringA), then ends the process at once with exit code 3; no
// handler, destructor or message box runs. The file and line are the ones given, e.g.
// ContractFailed("r == c", "src\\gui\\Painter\\TextPainter", 593).
[[noreturn]] void ContractFailed(const char* expression, const char* file, int line);

inline void ContractAssert(bool holds, const char* expression, const char* file, int line)
{
    if (!holds)
        ContractFailed(expression, file, line);
}

constexpr unsigned ContractFailedExitCode = 3;
