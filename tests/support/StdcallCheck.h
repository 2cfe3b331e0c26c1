// Calls an export of the stdcall convention and checks that it removed its own arguments from
// the stack, as that convention demands of the callee. A compiled caller hides a wrong callee:
// it rebuilds its stack from the frame, so a host program that just calls would not notice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace testsupport {

// Exit code of a host program whose callee left arguments on the stack.
constexpr int StackNotRestoredExitCode = 210;

#if defined(__i386__)
extern "C" uint32_t __cdecl tg_CallStdcall(const void* function, const uint32_t* args, int count,
                                           int32_t* stackLeft);
#endif

// Calls function(args...); on i386 through a thunk that measures ESP, ending the process with
// StackNotRestoredExitCode (and a debugger line) when the callee did not pop its arguments.
template <class R, class... P, class... A>
R CallStdcall(R(WINAPI* function)(P...), A... args)
{
#if defined(__i386__)
    static_assert(((sizeof(P) <= 4) && ...), "32-bit arguments only");
    const uint32_t words[sizeof...(P) + 1] = {static_cast<uint32_t>((uintptr_t)(P)args)...};
    int32_t stackLeft = 0;
    const uint32_t eax = tg_CallStdcall(reinterpret_cast<const void*>(function), words,
                                        int(sizeof...(P)), &stackLeft);
    if (stackLeft != 0) {
        OutputDebugStringA("the callee left its arguments on the stack");
        ExitProcess(StackNotRestoredExitCode);
    }
    if constexpr (!std::is_void_v<R>)
        return static_cast<R>(eax);
#else
    return function(static_cast<P>(args)...);
#endif
}

}  // namespace testsupport
