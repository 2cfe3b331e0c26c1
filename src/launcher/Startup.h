// The launcher's start: the single-instance test, the main window and the message loop.
#pragma once

#include <windows.h>

#include <string>

// Name from the launcher's "AppSetup.ini" (259 characters at most; empty when missing).
std::wstring ReadLauncherName();
// The running launcher for this Name: a "TMainForm" window with that caption (an empty Name
// matches only an empty caption).
HWND FindRunningLauncher(const std::wstring& name);

// Everything the entry point does; the exit code is always 0. A second launcher for the same
// Name ends at once and tells the running one nothing.
int RunLauncher();
