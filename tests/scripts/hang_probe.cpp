// hang_probe.exe [TOKEN [CHILD_TOKEN]]: a program that never ends by itself, for the tests of what
// ends the programs a runner or run.sh started. It says that it runs; with CHILD_TOKEN it then
// starts itself with that token, so a test sees whether the program's own child ends too (the
// child's line comes last). The tokens only mark the processes' command lines.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    std::printf("hang_probe %ls runs\n", argc > 1 ? argv[1] : L"");
    std::fflush(stdout);
    if (argc > 2) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" " + argv[2];
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &child)) {
            std::fprintf(stderr, "hang_probe: cannot start the child (error %lu)\n",
                         GetLastError());
            return 1;
        }
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    for (;;)
        Sleep(INFINITE);
}
