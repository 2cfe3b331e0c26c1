// The launcher's entry point; its command line is not read.
#include <windows.h>

#include "launcher/Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return RunLauncher();
}
