// Runs a Windows program as a debugged child: exit code, debugger lines, message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "MessageBoxes.h"

namespace testsupport {

// How long a test waits for what comes within seconds when all is well (a child's end, a window,
// a box): a guard against a hang, not a measure of speed. It leaves room for the emulated i686
// programs on a busy machine, and a hung test still reports before its ctest limit.
DWORD HangLimitMs();

struct ChildOptions {
    DWORD timeoutMs = HangLimitMs();
    std::wstring workingFolder;     // empty: the test's own
    bool closeMessageBoxes = true;  // answer every message box the child shows with OK,
    std::wstring leaveBoxesCaptioned;  // but those with this caption
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;                     // killed when the time limit ran out
    DWORD exitCode = 0;
    std::vector<std::string> debugLines;       // each debugger-output call, as written (UTF-8)
    std::vector<MessageBoxSeen> messageBoxes;  // in the order they appeared
    std::vector<DWORD> exceptions;             // the code of each OS exception the child raised
                                               // (first chance, handled or not), in order
    // The programs the child started that still ran when it ended (file names): they hold what
    // it handed them, such as its standard handles.
    std::vector<std::string> leftBehind;
};

// commandLine is passed to CreateProcessW as it stands (quote the program path yourself).
ChildResult RunChild(const std::wstring& commandLine, const ChildOptions& options = {});

// The full path of a file in the folder of the running test program.
std::wstring BesideTestProgram(const std::wstring& fileName);

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// True where the i686 runner says the processor is emulated (qemu-i386): there wine reports a
// hardware fault with another code (a write to an unmapped address as an illegal instruction,
// an integer division by zero as a floating-point fault), though at the right address.
bool HardwareFaultCodesAreEmulated();

}  // namespace testsupport
