// Sends one message to a window of another process and ends: FaultSender <window> <message>,
// both decimal. Exit code 1 when the send came back, 2 when it failed or timed out, 3 on bad
// arguments.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 3;
    auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    auto message = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, 10000, &result) ? 1 : 2;
}
