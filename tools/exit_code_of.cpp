// exit_code_of.exe PROGRAM [ARGUMENTS...]: runs the program its command line names with this
// program's standard handles, waits for it and ends with the exit code wine recorded for it.
// The i686 runner starts every 32-bit program through it (this one is 64-bit and runs natively):
// under the emulator a program's unix process sometimes gets SIGKILL while it is already ending
// after its ExitProcess, so the unix exit status is not always the program's exit code.
// The program and whatever it starts run in a job that ends them when this process ends: wine
// starts them apart from our unix process tree, so ctest, ending a timed-out test with the
// runner's processes, would otherwise leave them running.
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
    // Our only handle to the job closes when this process ends, however it ends.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits)) {
        std::fprintf(stderr, "exit_code_of: cannot make a job (error %lu)\n", GetLastError());
        return 127;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, rest, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "exit_code_of: cannot start %ls (error %lu)\n", rest, GetLastError());
        return 127;
    }
    // In the job before its first instruction, so nothing it starts escapes.
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        std::fprintf(stderr, "exit_code_of: cannot put %ls in a job (error %lu)\n", rest,
                     GetLastError());
        TerminateProcess(process.hProcess, 127);
        return 127;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
