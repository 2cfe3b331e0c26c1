// exit_code_of.exe PROGRAM [ARGUMENTS...]: runs the program its command line names with this
// program's standard handles, waits for it and ends with the exit code wine recorded for it.
// The i686 runner starts every 32-bit program through it (this one is 64-bit and runs natively):
// under the emulator a program's unix process sometimes gets SIGKILL while it is already ending
// after its ExitProcess, so the unix exit status is not always the program's exit code.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int wmain()
{
    // The command line after our own name, as it came.
    wchar_t* rest = GetCommandLineW();
    const bool quoted = *rest == L'"';
    for (++rest; *rest && (quoted ? *rest != L'"' : *rest != L' ' && *rest != L'\t'); ++rest) {
    }
    if (quoted && *rest) ++rest;
    while (*rest == L' ' || *rest == L'\t') ++rest;
    if (!*rest) {
        std::fprintf(stderr, "usage: exit_code_of.exe PROGRAM [ARGUMENTS...]\n");
        return 2;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, rest, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "exit_code_of: cannot start %ls (error %lu)\n", rest, GetLastError());
        return 127;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
