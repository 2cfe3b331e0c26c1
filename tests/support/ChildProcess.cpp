// Debug-event loop around a child process.
#include "ChildProcess.h"

#include <tlhelp32.h>

namespace testsupport {
namespace {

// How long one wait for a debug event lasts, and the smallest gap between two scans for message
// boxes.
constexpr DWORD PollMs = 50;

// Closes its handle at scope exit, so every path out of RunChild after the start releases the
// process and thread handles.
struct Handle {
    HANDLE h = nullptr;
    ~Handle() { if (h) CloseHandle(h); }
};

// nDebugStringLength counts characters, so it is scaled to bytes before the child's memory is
// read. The result is cut at the first null and then turned into UTF-8.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    const size_t unit = info.fUnicode ? 2 : 1;
    std::string raw(size_t(info.nDebugStringLength) * unit, '\0');
    SIZE_T read = 0;
    // A zero length or a failed read gives an empty line, which is still recorded as one entry.
    if (raw.empty() || !ReadProcessMemory(process, info.lpDebugStringData, raw.data(), raw.size(), &read))
        return {};
    raw.resize(read);
    if (info.fUnicode) {
        // Whole UTF-16 units only; an odd trailing byte is dropped.
        std::wstring wide(reinterpret_cast<const wchar_t*>(raw.data()), read / 2);
        wide.resize(wcsnlen(wide.c_str(), wide.size()));
        return ToUtf8(wide);
    }
    raw.resize(strnlen(raw.c_str(), raw.size()));
    // Narrow lines are in the ANSI code page.
    std::wstring wide(raw.size(), L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, raw.data(), int(raw.size()), wide.data(), int(wide.size()));
    // If the conversion fails, n is 0 and the line comes out empty.
    wide.resize(n > 0 ? n : 0);
    return ToUtf8(wide);
}

// The names of the processes in a process snapshot whose parent id is processId. An empty list
// results when no snapshot can be taken.
std::vector<std::string> RunningChildrenOf(DWORD processId)
{
    std::vector<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // An entry that names itself as its own parent is not counted as a child.
        if (entry.th32ParentProcessID == processId && entry.th32ProcessID != processId)
            names.push_back(ToUtf8(entry.szExeFile));
    }
    CloseHandle(snapshot);
    return names;
}

}  // namespace

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) return {};
    // The first call only measures the UTF-8 size and the second fills the string. Empty input
    // returns before either call.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

bool HardwareFaultCodesAreEmulated()
{
    wchar_t value[16] = {};
    DWORD n = GetEnvironmentVariableW(L"TAPGRID_HARDWARE_FAULTS", value, 16);
    // GetEnvironmentVariableW returns the size it needs when the value does not fit, so an n of 16
    // or more means a value too long to be "emulated".
    return n > 0 && n < 16 && std::wstring(value) == L"emulated";
}

DWORD HangLimitMs()
{
    // Under the emulator (the i686 runner's mark) a process start takes half a second and code
    // runs about 15 times slower. Either stays well within a test's ctest limit (300 s; 900 s
    // under the emulator).
    return HardwareFaultCodesAreEmulated() ? 240000 : 90000;
}

std::wstring BesideTestProgram(const std::wstring& fileName)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result that fills the whole buffer may have been cut, so the buffer doubles and the
        // call is repeated until the path fits.
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) { path.resize(n); break; }
        path.resize(path.size() * 2);
    }
    // Keeps everything up to and including the last slash or backslash. Without any slash, npos +
    // 1 wraps to 0 and only fileName remains.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + fileName;
}

// Starts the child under DEBUG_ONLY_THIS_PROCESS, so this thread gets the debug events of that
// process but not of the programs it starts. Each pass waits up to PollMs for an event and
// continues it, then scans for message boxes and checks the deadline. The loop only ends with the
// child's exit event, which also arrives after the child is killed.
ChildResult RunChild(const std::wstring& commandLine, const ChildOptions& options)
{
    ChildResult result;
    // CreateProcessW may write into its command-line argument, so it gets a copy it can change.
    std::wstring mutableLine = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr,
                        options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                        &si, &pi))
        return result;
    result.started = true;
    Handle process{pi.hProcess}, thread{pi.hThread};
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
    // Zero makes the first scan for boxes happen at the first pass.
    ULONGLONG lastPoll = 0;
    bool initialBreakSeen = false;
    std::vector<HWND> answered;
    for (;;) {
        DEBUG_EVENT ev{};
        if (WaitForDebugEvent(&ev, PollMs)) {
            // The child stands still until the event is continued: answer it first.
            DWORD status = DBG_CONTINUE;
            bool exited = false;
            switch (ev.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                // The debugger receives an open handle to the program's file and has to close it
                // itself; the same holds for each DLL below.
                if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
                break;
            case OUTPUT_DEBUG_STRING_EVENT:
                result.debugLines.push_back(ReadDebugString(pi.hProcess, ev.u.DebugString));
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's first breakpoint belongs to the debugger; everything else to the child.
                if (!initialBreakSeen && ev.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                    initialBreakSeen = true;
                } else {
                    // Passes the exception on to the child's own handlers, so the child behaves as
                    // if no debugger were attached.
                    status = DBG_EXCEPTION_NOT_HANDLED;
                    // Only first-chance reports are recorded, so an exception the child leaves
                    // unhandled, which is reported a second time, is listed once.
                    if (ev.u.Exception.dwFirstChance)
                        result.exceptions.push_back(ev.u.Exception.ExceptionRecord.ExceptionCode);
                }
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                if (ev.dwProcessId == pi.dwProcessId) {
                    result.exitCode = ev.u.ExitProcess.dwExitCode;
                    // Taken at the exit event, before continuing lets the child's process go.
                    result.leftBehind = RunningChildrenOf(pi.dwProcessId);
                    exited = true;
                }
                break;
            default:
                break;
            }
            ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
            // The break comes after ContinueDebugEvent, so the child is never left stopped at its
            // last event.
            if (exited) break;
        }
        const ULONGLONG now = GetTickCount64();
        if (options.closeMessageBoxes && now - lastPoll >= PollMs) {
            lastPoll = now;
            for (auto& box :
                 CloseMessageBoxes(pi.dwProcessId, answered, options.leaveBoxesCaptioned))
                result.messageBoxes.push_back(box);
        }
        // timedOut makes the kill happen only once. The loop keeps running until the exit event
        // arrives, and that event then reports 0xDEAD as exitCode.
        if (!result.timedOut && now > deadline) {
            result.timedOut = true;
            TerminateProcess(pi.hProcess, 0xDEAD);
        }
    }
    return result;
}

}  // namespace testsupport
