// One launcher process in a folder of its own, with the sample application as its guest.
#include "LauncherRun.h"

#include <algorithm>

#include "ChildProcess.h"

using testsupport::BesideTestProgram;

namespace {

// Copies every file and subfolder of from into to, depth first, overwriting files already there.
// Every failure is ignored: if from cannot be listed, to is left as it was, empty or not.
void CopyTree(const std::wstring& from, const std::wstring& to)
{
    // The result is not checked, so a folder that already exists is reused rather than being
    // treated as an error.
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName;
        // The listing includes the folder itself and its parent; descending into either would
        // recurse without end.
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Passed through EnumWindows' LPARAM: processId is the filter and found is the result, which stays
// null when nothing matches.
struct WindowSearch {
    DWORD processId = 0;
    HWND found = nullptr;
};

// Returns the first top-level window of class "TMainForm" owned by processId, or null if the
// process has none yet; Start polls this until the window appears.
HWND FindMainWindowOf(DWORD processId)
{
    WindowSearch search{processId};
    EnumWindows(
        [](HWND window, LPARAM parameter) CALLBACK -> BOOL {
            auto* search = reinterpret_cast<WindowSearch*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            // Class names of 32 characters or more come back truncated, so they cannot match.
            if (process != search->processId || std::wstring(name) != L"TMainForm")
                return TRUE;
            search->found = window;
            // Returning FALSE stops the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());   // the tests' texts are ASCII
}

// Checks every 50 ms until the hang limit passes, then checks once more so that a condition
// turning true during the last sleep still counts. For example, with a 5000 ms limit that is about
// 100 polls plus the final one.
bool WaitUntil(const std::function<bool()>& check)
{
    const ULONGLONG giveUp = GetTickCount64() + testsupport::HangLimitMs();
    while (GetTickCount64() < giveUp) {
        if (check())
            return true;
        Sleep(50);
    }
    return check();
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

int CountLauncherWindows(const std::wstring& caption)
{
    // Carries the caption and the running tally into the callback through LPARAM.
    struct Count {
        std::wstring caption;
        int count = 0;
    } count{caption};
    EnumWindows(
        [](HWND window, LPARAM parameter) CALLBACK -> BOOL {
            auto* count = reinterpret_cast<Count*>(parameter);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            wchar_t text[260] = {};
            GetWindowTextW(window, text, 260);
            // The caption must match exactly; window texts are read up to 259 characters.
            if (std::wstring(name) == L"TMainForm" && count->caption == text)
                ++count->count;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.count;
}

// Lays out the launcher's folder: the program and the image tree at the root, the launcher's
// optional AppSetup.ini, and a subfolder named after setup.name that holds the application's
// AppSetup.ini, Sampler.ini and Sampler.dll.
LauncherRun::LauncherRun(const LauncherSetup& setup) : m_setup(setup)
{
    // Relative, with a trailing backslash, so file names can be appended directly, e.g.
    // "TestApp\\Sampler.ini".
    m_appFolder = Widen(setup.name) + L"\\";
    CopyFileW(BesideTestProgram(L"Tapgrid.exe").c_str(), ProgramPath().c_str(), FALSE);
    CopyTree(BesideTestProgram(L"image"), m_folder / L"image");
    if (setup.setupFile)
        m_folder.WriteFile(L"AppSetup.ini", "[Setup]\r\nName=" + setup.name + "\r\nAppID=" +
                                                setup.launcherAppId + "\r\nMainDll=" +
                                                setup.mainDll + "\r\n");
    // The application's own file gets appId (decimal "31"), while the launcher's gets
    // launcherAppId ("0x1F"). Start treats only this pair of defaults as the case where the
    // application is started.
    m_folder.WriteFile(m_appFolder + L"AppSetup.ini",
                       "[Setup]\r\nName=" + setup.name + "\r\nAppID=" + setup.appId +
                           "\r\nDisplayName=" + setup.displayName + "\r\n");
    // Plan lines are appended after "Log=1", so each one must carry its own "\r\n", as the tests'
    // plans do.
    m_folder.WriteFile(m_appFolder + L"Sampler.ini", "[Sampler]\r\nLog=1\r\n" + setup.plan);
    CopyFileW(BesideTestProgram(L"Sampler.dll").c_str(),
              (m_folder / (m_appFolder + L"Sampler.dll")).c_str(), FALSE);
}

// Does nothing when Start never created a process, since hProcess is then still null. A running
// launcher is killed and given up to 10 seconds to end before both handles are closed.
LauncherRun::~LauncherRun()
{
    if (m_process.hProcess) {
        if (Running()) {
            TerminateProcess(m_process.hProcess, 1);
            WaitForSingleObject(m_process.hProcess, 10000);
        }
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
}

bool LauncherRun::Start()
{
    // The path is quoted so that spaces in the temp folder survive. CreateProcessW needs a
    // writable buffer, hence data() on a local copy.
    std::wstring commandLine = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The working directory is the temp folder, so relative lookups by the launcher resolve there.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        m_folder.Path().c_str(), &startup, &m_process))
        return false;
    // The search runs again on every poll because the window may not exist yet; the last result is
    // kept in m_mainWindow.
    bool shown = WaitUntil([this] {
        m_mainWindow = FindMainWindowOf(m_process.dwProcessId);
        return m_mainWindow && IsWindowVisible(m_mainWindow);
    });
    if (!shown)
        return false;
    // Only the default setup, with a matching AppID pair, the sample's library and the launcher's
    // setup file, leads to a start. For any other setup, Start just waits for input idle, and
    // WaitForInputIdle returns 0 on success.
    bool started = m_setup.launcherAppId == "0x1F" && m_setup.appId == "31" &&
                   m_setup.mainDll == "Sampler.dll" && m_setup.setupFile;
    if (!started)
        return WaitForInputIdle(m_process.hProcess, testsupport::HangLimitMs()) == 0;
    // A plan containing "Idle=0" gets no idle entry, so Start waits only for the single 0x20002
    // command. Otherwise it also waits for at least one "idle" entry.
    bool idle = m_setup.plan.find("Idle=0") == std::string::npos;
    return WaitUntil([this, idle] {
        return CountCommand(0x20002) == 1 && (!idle || !EntriesOf(Log(), "idle").empty());
    });
}

// Reads SamplerLog.txt again on every call, so each result reflects the file as it is now.
std::vector<LogEntry> LauncherRun::Log() const
{
    return ParseLog(m_folder.ReadFile(m_appFolder + L"SamplerLog.txt"));
}

std::vector<uint64_t> LauncherRun::Commands() const
{
    std::vector<uint64_t> codes;
    // Codes come out in log order, one per "command" entry.
    for (const LogEntry& entry : EntriesOf(Log(), "command"))
        codes.push_back(entry.Number("code"));
    return codes;
}

size_t LauncherRun::CountCommand(uint64_t code) const
{
    size_t count = 0;
    for (uint64_t seen : Commands())
        count += seen == code;
    return count;
}

std::vector<HWND> LauncherRun::AppWindows() const
{
    std::vector<HWND> windows;
    // The sample logs its windows only through their owner; they are the main window's owned
    // popups of the class it registers, in the order it made them.
    struct Search {
        HWND owner;
        std::vector<HWND>* windows;
    } search{m_mainWindow, &windows};
    EnumWindows(
        [](HWND window, LPARAM parameter) CALLBACK -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (std::wstring(name) == L"SamplerWindow" && GetWindow(window, GW_OWNER) == search->owner)
                search->windows->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // EnumWindows goes top to bottom; the sample's list order is the order of its index.
    std::sort(windows.begin(), windows.end(), [](HWND a, HWND b) {
        // std::sort is not stable, so windows with equal user data come out in no fixed order.
        return GetWindowLongPtrW(a, GWLP_USERDATA) < GetWindowLongPtrW(b, GWLP_USERDATA);
    });
    return windows;
}

DWORD LauncherRun::WaitForExit()
{
    // On timeout the result is STILL_ACTIVE, which cannot be told apart from a process that really
    // exited with that code.
    if (WaitForSingleObject(m_process.hProcess, testsupport::HangLimitMs()) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    // If the call fails, code keeps STILL_ACTIVE.
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

bool LauncherRun::Running() const
{
    // A zero timeout only probes: WAIT_TIMEOUT means the process handle is not yet signalled, i.e.
    // the process is still running.
    return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}
