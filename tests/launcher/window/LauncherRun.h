// One launcher process in a folder of its own: the program, the sample skin, the launcher's
// setup file and the sample application with its plan, logging every command it receives.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../LogFile.h"
#include "TempFolder.h"

struct LauncherSetup {
    std::string name = "TestApp";      // Name of the launcher's setup file (the caption)
    std::string launcherAppId = "0x1F";
    std::string appId = "31";          // AppID of the application's own setup file
    std::string displayName = "Tester";
    std::string mainDll = "Sampler.dll";
    std::string plan;                  // lines of the sample's plan, beside "Log=1"
    bool setupFile = true;             // false: the launcher has no "AppSetup.ini"
};

class LauncherRun {
public:
    explicit LauncherRun(const LauncherSetup& setup = {});
    ~LauncherRun();   // a launcher still running is ended
    LauncherRun(const LauncherRun&) = delete;
    LauncherRun& operator=(const LauncherRun&) = delete;

    // Starts the program and waits until its main window shows and, when the application is
    // to be started, its start command went out and its message loop ran idle once.
    bool Start();
    HWND MainWindow() const { return m_mainWindow; }
    std::wstring ProgramPath() const { return m_folder / L"Tapgrid.exe"; }

    // The sample's log so far, and its command codes in order.
    std::vector<LogEntry> Log() const;
    std::vector<uint64_t> Commands() const;
    size_t CountCommand(uint64_t code) const;
    // The sample's windows as its start command handed them over, in list order.
    std::vector<HWND> AppWindows() const;

    // Waits for the process to end; its exit code, or STILL_ACTIVE when it did not.
    DWORD WaitForExit();
    bool Running() const;

private:
    testsupport::TempFolder m_folder;
    LauncherSetup m_setup;
    std::wstring m_appFolder;
    PROCESS_INFORMATION m_process{};
    HWND m_mainWindow = nullptr;
};

// Polls until check() holds; false when it still does not within testsupport::HangLimitMs().
bool WaitUntil(const std::function<bool()>& check);

RECT WindowRect(HWND window);
// The main windows ("TMainForm") on the desktop with this caption.
int CountLauncherWindows(const std::wstring& caption);
std::wstring Widen(const std::string& text);
