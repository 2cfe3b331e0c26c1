// The one way into the hosted library: a call that survives an OS (structured) exception
// raised inside it.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

// What an OS exception that left a guarded call looked like when it was raised.
struct HostFault {
    DWORD Code = 0;
    DWORD Flags = 0;
    void* Address = nullptr;       // the instruction that raised it
    DWORD ParameterCount = 0;
    ULONG_PTR Parameters[2] = {};  // an access violation: the kind (0 read, 1 write, 8 execute)
                                   // and the address it touched
};

// The box text, worded like the system's own: the code's name and number, where it happened
// and, for an access violation, which address was read or written.
std::wstring DescribeHostFault(const HostFault& fault);
// The application object's exception box with that text.
void ShowHostFault(const HostFault& fault);
// The fault as a C++ exception (EAccessViolation or EExternalException) with that text.
[[noreturn]] void ThrowHostFault(const HostFault& fault);

namespace guard_detail {

using Thunk = void (*)(void* call);
// Runs thunk(call) behind the handler frame; false when an OS exception left it (fault filled).
bool Invoke(Thunk thunk, void* call, HostFault& fault);

}  // namespace guard_detail

// Calls call(), which calls into the library. true when it returned; false when an OS exception
// left it: fault is filled, control is back here, and the frames between here and the fault
// are abandoned. call must be noexcept: no C++ exception may unwind through the guard.
template <typename Call>
bool GuardedCall(Call& call, HostFault& fault)
{
    static_assert(std::is_nothrow_invocable_v<Call&>, "a guarded call raises no C++ exception");
    guard_detail::Thunk thunk = [](void* stored) noexcept { (*static_cast<Call*>(stored))(); };
    return guard_detail::Invoke(thunk, &call, fault);
}

// A call into the library while the launcher runs: a fault is shown in the application
// object's exception box and the caller goes on. false after a fault.
template <typename Call>
bool CallLibrary(Call call)
{
    HostFault fault;
    if (GuardedCall(call, fault))
        return true;
    ShowHostFault(fault);
    return false;
}

// A call into the library whose failure ends the program (the load commands, inside the main
// window's constructor): a fault is thrown on for the entry point to show.
template <typename Call>
void CallLibraryOrThrow(Call call)
{
    HostFault fault;
    if (!GuardedCall(call, fault))
        ThrowHostFault(fault);
}
