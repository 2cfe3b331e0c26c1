// The guarded call: a structured-exception handler frame of our own around the call, on i386
// and on x86_64.
//
// Why this mechanism: foreign code (the hosted library above all) can only raise OS
// (structured) exceptions. The shipped i386 build unwinds C++ exceptions with DWARF tables, so
// its catch clauses never see them; the x86_64 build's catch clauses let them pass as well. A
// handler frame of our own sits exactly at the boundary: the system offers an exception to the
// library's own handlers first (they are nearer the fault) and to ours only when the library
// did not handle it, and never sees the launcher's C++ exceptions (i386: they do not use the
// system's dispatch at all; x86_64: a callback catches its own in frames nearer than ours).
// A vectored handler would be offered every exception first, also those that the library
// handles itself and the launcher's own x86_64 throws, and could not tell them apart.
//   i386:   the frame is an exception registration record linked into fs:[0].
//   x86_64: the frame is a function whose unwind data names our language handler.
// The handler resumes at a point saved in the frame: it rewrites the exception's context to
// our frame's stack and resume label and lets the system continue there. The library's
// frames between the fault and the guard are abandoned, not unwound: their cleanups (and any
// launcher frames of a callback among them) do not run. They belong to a library that just
// failed; running its cleanups on a broken state could fault again, and a structured
// unwind would also run the destructors of launcher frames of a callback in the middle.
// What the resume restores itself: the callee-saved registers (kept in our frame), the SEH
// chain (i386), the x87 and SSE control words, the C++ runtime's record of caught and
// uncaught exceptions (a fault inside a catch block of a callback leaves it stale otherwise),
// and what the modal loops among the abandoned frames held (their boxes, a disabled main window).
#include "vcl/OsExceptionGuard.h"

#include <cstdio>

#include "vcl/Exception.h"
#include "vcl/ModalLoopGuard.h"

// The C++ runtime's per-thread exception record (the Itanium C++ ABI's __cxa_eh_globals).
namespace __cxxabiv1 {
struct __cxa_eh_globals;
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept;
}  // namespace __cxxabiv1

namespace {

struct CxxExceptionGlobals {   // the layout the ABI gives __cxa_eh_globals
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

CxxExceptionGlobals& CxxGlobals()
{
    return *reinterpret_cast<CxxExceptionGlobals*>(__cxxabiv1::__cxa_get_globals());
}

constexpr DWORD Unwinding = 0x2 | 0x4;   // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
constexpr DWORD Noncontinuable = 0x1;    // EXCEPTION_NONCONTINUABLE

}  // namespace

extern "C" {

// In the assembly below. Answers 0 when thunk(call) returned, 1 after a fault.
int TapgridGuardedInvoke(guard_detail::Thunk thunk, void* call, OsFault* fault);
// The resume label inside it.
void TapgridGuardResume();

// The frame's handler. Offered an exception only when every frame nearer the fault declined
// it; it takes every one: the library's C++ exceptions cannot be caught here either.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))   // the system calls it with 4-byte alignment
#endif
EXCEPTION_DISPOSITION __cdecl TapgridGuardHandler(EXCEPTION_RECORD* record, void* frame,
                                                  CONTEXT* context, void*)
{
    if (record->ExceptionFlags & Unwinding)
        return ExceptionContinueSearch;   // someone else's unwind passes through
#if defined(__i386__)
    // The registration record: next, handler, then the fault record it was made with.
    auto* fault = static_cast<OsFault**>(frame)[2];
#else
    // The fault record lies 32 bytes above the stack pointer of the frame's body.
    auto* fault = *reinterpret_cast<OsFault**>(static_cast<char*>(frame) + 32);
#endif
    fault->Code = record->ExceptionCode;
    fault->Flags = record->ExceptionFlags;
    fault->Address = record->ExceptionAddress;
    fault->ParameterCount = record->NumberParameters;
    for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
        fault->Parameters[i] = record->ExceptionInformation[i];
    // We do not continue at the fault but at our own resume point, which is always possible;
    // the system checks this flag after we return.
    record->ExceptionFlags &= ~Noncontinuable;
#if defined(__i386__)
    context->Esp = reinterpret_cast<DWORD>(frame);
    context->Ebp = reinterpret_cast<DWORD>(frame) + 32;   // see the frame's layout below
    context->Eip = reinterpret_cast<DWORD>(&TapgridGuardResume);
#else
    context->Rsp = reinterpret_cast<DWORD64>(frame);
    context->Rip = reinterpret_cast<DWORD64>(&TapgridGuardResume);
#endif
    context->EFlags &= ~0x400u;   // the direction flag, which the library may have left set
    return ExceptionContinueExecution;
}

}  // extern "C"

#if defined(__i386__)
// cdecl (thunk, call, fault). Frame, from ebp: saved ebx, esi, edi at -4, -8, -12; MXCSR at
// -16; x87 control word at -20; the registration record {next, handler, fault} at -32.
asm(R"(
    .text
    .p2align 4
    .globl _TapgridGuardedInvoke
    .def _TapgridGuardedInvoke; .scl 2; .type 32; .endef
_TapgridGuardedInvoke:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    .cfi_offset %ebx, -12
    .cfi_offset %esi, -16
    .cfi_offset %edi, -20
    subl $8, %esp
    stmxcsr -16(%ebp)
    fnstcw -20(%ebp)
    pushl 16(%ebp)
    pushl $_TapgridGuardHandler
    pushl %fs:0
    movl %esp, %fs:0
    andl $-16, %esp
    subl $12, %esp
    pushl 12(%ebp)
    call *8(%ebp)
    xorl %eax, %eax
    jmp 1f
    .globl _TapgridGuardResume
_TapgridGuardResume:
    fninit
    fldcw -20(%ebp)
    ldmxcsr -16(%ebp)
    cld
    movl $1, %eax
1:
    movl -32(%ebp), %ecx
    movl %ecx, %fs:0
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
)");
#elif defined(__x86_64__)
// (thunk rcx, call rdx, fault r8). The body's frame, from rsp: the callee's home area (0),
// the fault record (32), MXCSR (40), x87 control word (44), xmm6 to xmm15 (48 to 207), then
// the pushed rbp, rbx, rsi, rdi, r12 to r15. The unwind data describes all of it, so the
// system can walk through this frame and finds the handler in it.
asm(R"(
    .text
    .p2align 4
    .globl TapgridGuardedInvoke
    .def TapgridGuardedInvoke; .scl 2; .type 32; .endef
    .seh_proc TapgridGuardedInvoke
TapgridGuardedInvoke:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $216, %rsp
    .seh_stackalloc 216
    movaps %xmm6, 48(%rsp)
    .seh_savexmm %xmm6, 48
    movaps %xmm7, 64(%rsp)
    .seh_savexmm %xmm7, 64
    movaps %xmm8, 80(%rsp)
    .seh_savexmm %xmm8, 80
    movaps %xmm9, 96(%rsp)
    .seh_savexmm %xmm9, 96
    movaps %xmm10, 112(%rsp)
    .seh_savexmm %xmm10, 112
    movaps %xmm11, 128(%rsp)
    .seh_savexmm %xmm11, 128
    movaps %xmm12, 144(%rsp)
    .seh_savexmm %xmm12, 144
    movaps %xmm13, 160(%rsp)
    .seh_savexmm %xmm13, 160
    movaps %xmm14, 176(%rsp)
    .seh_savexmm %xmm14, 176
    movaps %xmm15, 192(%rsp)
    .seh_savexmm %xmm15, 192
    .seh_endprologue
    .seh_handler TapgridGuardHandler, @except
    movq %r8, 32(%rsp)
    stmxcsr 40(%rsp)
    fnstcw 44(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    xorl %eax, %eax
    jmp 1f
    .globl TapgridGuardResume
TapgridGuardResume:
    fninit
    fldcw 44(%rsp)
    ldmxcsr 40(%rsp)
    cld
    movl $1, %eax
1:
    movaps 48(%rsp), %xmm6
    movaps 64(%rsp), %xmm7
    movaps 80(%rsp), %xmm8
    movaps 96(%rsp), %xmm9
    movaps 112(%rsp), %xmm10
    movaps 128(%rsp), %xmm11
    movaps 144(%rsp), %xmm12
    movaps 160(%rsp), %xmm13
    movaps 176(%rsp), %xmm14
    movaps 192(%rsp), %xmm15
    addq $216, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
    .seh_endproc
)");
#else
#error "the guarded call is written for i386 and x86_64"
#endif

bool guard_detail::Invoke(Thunk thunk, void* call, OsFault& fault)
{
    CxxExceptionGlobals saved = CxxGlobals();
    const ModalLoopGuard::State modal = ModalLoopGuard::Now();
    if (TapgridGuardedInvoke(thunk, call, &fault) == 0)
        return true;
    CxxGlobals() = saved;   // the abandoned frames' caught exceptions are forgotten, not freed
    ModalLoopGuard::Abandoned(modal);   // and what their modal loops held is put back
    if (fault.Code == EXCEPTION_STACK_OVERFLOW)
        RestoreStackGuard();   // the overflow used the guard pages up
    return false;
}

bool RestoreStackGuard()
{
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(&region, &region, sizeof region))   // a local: this stack's region
        return false;
    auto* stackBottom = static_cast<char*>(region.AllocationBase);
    auto* here = reinterpret_cast<char*>(&region);
    // The lowest page that is committed and accessible; a guard page below it means the
    // guard is still there.
    char* lowest = stackBottom;
    for (;;) {
        if (lowest >= here || !VirtualQuery(lowest, &region, sizeof region))
            return false;
        if (region.State == MEM_COMMIT && (region.Protect & PAGE_GUARD))
            return true;
        if (region.State == MEM_COMMIT && !(region.Protect & PAGE_NOACCESS))
            break;
        lowest = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    ULONG guarantee = 0;   // 0 asks for the current value
    SetThreadStackGuarantee(&guarantee);
    const SIZE_T page = system.dwPageSize;
    const SIZE_T size = (guarantee + page - 1) / page * page + page;
    // The pages must lie well below the caller, which runs on this stack.
    if (lowest + size + 4 * page > here)
        return false;
    DWORD previous = 0;
    return VirtualProtect(lowest, size, PAGE_READWRITE | PAGE_GUARD, &previous) != 0;
}

namespace {

const wchar_t* NameOf(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return L"Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return L"Integer divide by zero";
    case EXCEPTION_INT_OVERFLOW: return L"Integer overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return L"Floating point divide by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return L"Invalid floating point operation";
    case EXCEPTION_FLT_OVERFLOW: return L"Floating point overflow";
    case EXCEPTION_FLT_UNDERFLOW: return L"Floating point underflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return L"Illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return L"Privileged instruction";
    case EXCEPTION_STACK_OVERFLOW: return L"Stack overflow";
    case EXCEPTION_BREAKPOINT: return L"Breakpoint";
    case EXCEPTION_IN_PAGE_ERROR: return L"In-page error";
    default: return nullptr;
    }
}

std::wstring Hex(ULONG_PTR value, int digits)
{
    wchar_t text[24];
    std::swprintf(text, 24, L"%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::wstring AddressText(const void* address)
{
    return Hex(reinterpret_cast<ULONG_PTR>(address), int(sizeof(void*) * 2));
}

// The file name of the module that holds address; empty when none does.
std::wstring ModuleOf(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path, length);
    return name.substr(name.find_last_of(L"\\/") + 1);
}

const wchar_t* AccessOf(ULONG_PTR kind)
{
    switch (kind) {
    case 0: return L"Read";
    case 1: return L"Write";
    case 8: return L"Execution";
    default: return L"Access";
    }
}

}  // namespace

std::wstring DescribeOsFault(const OsFault& fault)
{
    const wchar_t* name = NameOf(fault.Code);
    std::wstring text = name ? std::wstring(name) + L" (" + Hex(fault.Code, 8) + L")"
                             : L"External exception " + Hex(fault.Code, 8);
    text += L" at address " + AddressText(fault.Address);
    std::wstring module = ModuleOf(fault.Address);
    if (!module.empty())
        text += L" in module '" + module + L"'";
    if (fault.Code == EXCEPTION_ACCESS_VIOLATION && fault.ParameterCount >= 2)
        text += std::wstring(L". ") + AccessOf(fault.Parameters[0]) + L" of address " +
                AddressText(reinterpret_cast<void*>(fault.Parameters[1]));
    return text;
}

void ThrowOsFault(const OsFault& fault)
{
    if (fault.Code == EXCEPTION_ACCESS_VIOLATION)
        throw EAccessViolation(DescribeOsFault(fault));
    throw EExternalException(DescribeOsFault(fault));
}
