// The one way into the hosted library, and into the data it hands the launcher: a call that
// survives an OS (structured) exception raised inside it.
#pragma once

#include "vcl/OsExceptionGuard.h"
#include "vcl/TApplication.h"

// A call into the library, or a read of what it handed over, while the launcher runs: a fault
// takes the application object's way for exceptions (the exception box) and the caller goes
// on. false after a fault.
template <typename Call>
bool CallLibrary(Call call)
{
    OsFault fault;
    if (GuardedCall(call, fault))
        return true;
    if (Application)
        Application->HandleFault(fault);
    return false;
}

// A call into the library whose failure ends the program (the load commands, inside the main
// window's constructor): a fault is thrown on for the entry point to show.
template <typename Call>
void CallLibraryOrThrow(Call call)
{
    OsFault fault;
    if (!GuardedCall(call, fault))
        ThrowOsFault(fault);
}
