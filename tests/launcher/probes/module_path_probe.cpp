// Writes the launcher's module paths to the debugger, one line each.
#include <windows.h>

#include <string>

#include "launcher/ModulePaths.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    OutputDebugStringW((L"path=" + GetModulePath()).c_str());
    OutputDebugStringW((L"dir=" + GetModuleDir()).c_str());
    OutputDebugStringW((L"image=" + GetImageDir()).c_str());
    return 0;
}
