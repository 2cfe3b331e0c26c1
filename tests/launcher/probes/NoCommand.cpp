// A library that loads but has no entry Command.
#include <windows.h>

extern "C" __declspec(dllexport) int __stdcall Other(unsigned, void*)
{
    return 1;
}
