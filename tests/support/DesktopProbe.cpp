// Started by test.sh once a wine session is up: ends with 0 when a program of this architecture
// can make a top-level window there, that is when the session's desktop and display driver work.
#include <windows.h>

#include <cstdio>

int main()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"desktop probe", WS_POPUP, 0, 0, 16, 16, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "desktop_probe: no top-level window (error %lu)\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    return 0;
}
