// A call that survives an OS (structured) exception raised inside it: the guard under the
// message loop's turns, the message boxes' modal loops and every call into foreign code.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

// What an OS exception that left a guarded call looked like when it was raised.
struct OsFault {
    DWORD Code = 0;
    DWORD Flags = 0;
    void* Address = nullptr;       // the instruction that raised it
    DWORD ParameterCount = 0;
    ULONG_PTR Parameters[2] = {};  // an access violation: the kind (0 read, 1 write, 8 execute)
                                   // and the address it touched
};

// The box text, worded like the system's own: the code's name and number, where it happened
// and, for an access violation, which address was read or written.
std::wstring DescribeOsFault(const OsFault& fault);
// The fault as a C++ exception (EAccessViolation or EExternalException) with that text.
[[noreturn]] void ThrowOsFault(const OsFault& fault);

namespace guard_detail {

using Thunk = void (*)(void* call);
// Runs thunk(call) behind the handler frame; false when an OS exception left it (fault filled).
bool Invoke(Thunk thunk, void* call, OsFault& fault);

}  // namespace guard_detail

// Calls call(). true when it returned; false when an OS exception left it: fault is filled,
// control is back here, and the frames between here and the fault are abandoned. After a stack
// overflow the stack's guard pages are back in place. call must be noexcept: no C++ exception
// may unwind through the guard.
template <typename Call>
bool GuardedCall(Call& call, OsFault& fault)
{
    static_assert(std::is_nothrow_invocable_v<Call&>, "a guarded call raises no C++ exception");
    guard_detail::Thunk thunk = [](void* stored) noexcept { (*static_cast<Call*>(stored))(); };
    return guard_detail::Invoke(thunk, &call, fault);
}

// Puts the guard pages at the bottom of the calling thread's stack back after an overflow
// used them up (as many as the thread's stack guarantee asks for, at least one), so that the
// next overflow is raised as one again. false when they could not be placed.
bool RestoreStackGuard();
