// The guarded call: OS exceptions of every kind come back as faults, the caller's registers and
// control words survive, guards nest, and C++ exceptions inside a guarded call keep working.
#include <gtest/gtest.h>

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "vcl/Exception.h"
#include "vcl/ModalLoopGuard.h"
#include "vcl/OsExceptionGuard.h"

extern "C" {
// A library function at its worst: every callee-saved register, the direction flag, the SSE
// and x87 control words (and on i386 the x87 stack) changed, then a write to address 0x10.
void ClobberAndFault();
// Calls run(argument) with known values in every callee-saved register; answers a bit for
// each thing the call did not give back as it was: 1 the general registers, 2 the xmm
// registers (x86_64), 4 the direction flag, 8 MXCSR, 16 the x87 control word, 32 the x87
// stack (i386).
unsigned RegisterCheck(void (*run)(void*), void* argument);
}

#if defined(__x86_64__)
// On x86_64, ClobberAndFault overwrites the callee-saved general registers and xmm6 to xmm15,
// loads new MXCSR and x87 control words, sets the direction flag, and then writes to 0x10.
// RegisterCheck saves those registers and control words, with .seh_ directives that let the system
// unwind through its prologue. It then loads fixed patterns, calls run with the argument in rcx,
// and compares everything. The xmm check ANDs the byte-wise comparisons of all ten registers, and
// pmovmskb must give 0xFFFF, meaning all 16 bytes matched. It finally restores everything and
// returns the bits in eax.
asm(R"(
    .text
    .globl ClobberAndFault
ClobberAndFault:
    movabsq $0x0BAD0BAD0BAD0BAD, %rax
    movq %rax, %rbx
    movq %rax, %rbp
    movq %rax, %rsi
    movq %rax, %rdi
    movq %rax, %r12
    movq %rax, %r13
    movq %rax, %r14
    movq %rax, %r15
    movq %rax, %xmm6
    movq %rax, %xmm7
    movq %rax, %xmm8
    movq %rax, %xmm9
    movq %rax, %xmm10
    movq %rax, %xmm11
    movq %rax, %xmm12
    movq %rax, %xmm13
    movq %rax, %xmm14
    movq %rax, %xmm15
    movl $0x7F80, -8(%rsp)
    ldmxcsr -8(%rsp)
    movw $0x0C7F, -8(%rsp)
    fldcw -8(%rsp)
    std
    movl $0x10, %ecx
    movl $1, (%rcx)
    cld
    ret

    .section .rdata,"dr"
    .p2align 4
CheckPattern:
    .quad 0x0123456789ABCDEF, 0x0FEDCBA987654321

    .text
    .globl RegisterCheck
    .def RegisterCheck; .scl 2; .type 32; .endef
    .seh_proc RegisterCheck
RegisterCheck:
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rbp
    .seh_pushreg %rbp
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
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    stmxcsr 192(%rsp)
    fnstcw 196(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    movabsq $0x1111111111111111, %rbx
    movabsq $0x2222222222222222, %rbp
    movabsq $0x3333333333333333, %rsi
    movabsq $0x4444444444444444, %rdi
    movabsq $0x5555555555555555, %r12
    movabsq $0x6666666666666666, %r13
    movabsq $0x7777777777777777, %r14
    movabsq $0x7878787878787878, %r15
    movaps CheckPattern(%rip), %xmm6
    movaps CheckPattern(%rip), %xmm7
    movaps CheckPattern(%rip), %xmm8
    movaps CheckPattern(%rip), %xmm9
    movaps CheckPattern(%rip), %xmm10
    movaps CheckPattern(%rip), %xmm11
    movaps CheckPattern(%rip), %xmm12
    movaps CheckPattern(%rip), %xmm13
    movaps CheckPattern(%rip), %xmm14
    movaps CheckPattern(%rip), %xmm15
    call *%rax
    xorl %eax, %eax
    movabsq $0x1111111111111111, %r10
    cmpq %r10, %rbx
    jne 1f
    movabsq $0x2222222222222222, %r10
    cmpq %r10, %rbp
    jne 1f
    movabsq $0x3333333333333333, %r10
    cmpq %r10, %rsi
    jne 1f
    movabsq $0x4444444444444444, %r10
    cmpq %r10, %rdi
    jne 1f
    movabsq $0x5555555555555555, %r10
    cmpq %r10, %r12
    jne 1f
    movabsq $0x6666666666666666, %r10
    cmpq %r10, %r13
    jne 1f
    movabsq $0x7777777777777777, %r10
    cmpq %r10, %r14
    jne 1f
    movabsq $0x7878787878787878, %r10
    cmpq %r10, %r15
    je 2f
1:  orl $1, %eax
2:  movdqa CheckPattern(%rip), %xmm0
    pcmpeqb %xmm6, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm7, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm8, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm9, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm10, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm11, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm12, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm13, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm14, %xmm1
    pand %xmm1, %xmm0
    movdqa CheckPattern(%rip), %xmm1
    pcmpeqb %xmm15, %xmm1
    pand %xmm1, %xmm0
    pmovmskb %xmm0, %r10d
    cmpl $0xFFFF, %r10d
    je 3f
    orl $2, %eax
3:  pushfq
    popq %r10
    testl $0x400, %r10d
    jz 4f
    orl $4, %eax
4:  stmxcsr 200(%rsp)
    movl 200(%rsp), %r10d
    cmpl 192(%rsp), %r10d
    je 5f
    orl $8, %eax
5:  fnstcw 200(%rsp)
    movw 200(%rsp), %r10w
    cmpw 196(%rsp), %r10w
    je 6f
    orl $16, %eax
6:  cld
    ldmxcsr 192(%rsp)
    fldcw 196(%rsp)
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $216, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbp
    popq %rbx
    ret
    .seh_endproc
)");
#elif defined(__i386__)
// On i386, RegisterCheck reads run and argument at offsets 28 and 32: four pushes of 4 bytes, the
// 8-byte save area and the return address add up to 28. It passes the argument on the stack and
// drops 16 bytes after the call. It builds its answer in edx, checks the x87 status word for
// values left on the stack, and clears that stack with fninit before restoring the control words.
asm(R"(
    .text
    .globl _ClobberAndFault
_ClobberAndFault:
    movl $0x0BAD0BAD, %ebx
    movl %ebx, %ebp
    movl %ebx, %esi
    movl %ebx, %edi
    movl $0x7F80, -8(%esp)
    ldmxcsr -8(%esp)
    movw $0x0C7F, -8(%esp)
    fldcw -8(%esp)
    fld1
    fld1
    fld1
    std
    movl $0x10, %ecx
    movl $1, (%ecx)
    cld
    ret

    .globl _RegisterCheck
_RegisterCheck:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    subl $8, %esp
    stmxcsr 0(%esp)
    fnstcw 4(%esp)
    movl 28(%esp), %eax
    movl 32(%esp), %ecx
    movl $0x11111111, %ebx
    movl $0x22222222, %esi
    movl $0x33333333, %edi
    movl $0x44444444, %ebp
    subl $12, %esp
    pushl %ecx
    call *%eax
    addl $16, %esp
    xorl %edx, %edx
    cmpl $0x11111111, %ebx
    jne 1f
    cmpl $0x22222222, %esi
    jne 1f
    cmpl $0x33333333, %edi
    jne 1f
    cmpl $0x44444444, %ebp
    je 2f
1:  orl $1, %edx
2:  pushfl
    popl %ecx
    testl $0x400, %ecx
    jz 3f
    orl $4, %edx
3:  subl $4, %esp
    stmxcsr 0(%esp)
    popl %ecx
    cmpl 0(%esp), %ecx
    je 4f
    orl $8, %edx
4:  subl $4, %esp
    fnstcw 0(%esp)
    popl %ecx
    cmpw 4(%esp), %cx
    je 5f
    orl $16, %edx
5:  fnstsw %ax
    testw $0x3800, %ax
    jz 6f
    orl $32, %edx
6:  cld
    fninit
    ldmxcsr 0(%esp)
    fldcw 4(%esp)
    movl %edx, %eax
    addl $8, %esp
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    ret
)");
#endif

namespace {

// Volatile, so the compiler cannot see that the divisor is zero and cannot fold or drop the
// division.
volatile int g_zero = 0;
int* volatile g_address0x10 = reinterpret_cast<int*>(0x10);   // hidden from the compiler

// Each of these noexcept functions triggers one kind of OS exception and matches the function type
// Guard takes.
void WriteTo0x10() noexcept
{
    *g_address0x10 = 1;
}

// The read goes through a volatile int pointer, so it is not dropped even though its value is
// discarded.
void ReadFrom0x10() noexcept
{
    (void)*static_cast<volatile int*>(g_address0x10);
}

void DivideByZero() noexcept
{
    volatile int result = 100 / g_zero;   // 1 / x is compiled without a division
    (void)result;
}

void RaiseCustom() noexcept
{
    // A software exception with no arguments; the cases below expect this code back.
    RaiseException(0xE0001234, 0, 0, nullptr);
}

void RaiseNoncontinuable() noexcept
{
    ULONG_PTR arguments[2] = {7, 8};
    // The non-continuable flag and the two arguments show that such an exception also comes back
    // as a fault.
    RaiseException(0xE0004321, EXCEPTION_NONCONTINUABLE, 2, arguments);
}

// Frames this large reach the stack's end through the compiler's stack probe, which touches
// the guard page while the stack pointer is still a frame above it: room for the system to
// raise the overflow (wine ends the process when a frame runs into the last page itself).
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[16384];
    // The write keeps the frame array in use, so it is not optimized away.
    frame[0] = static_cast<char>(depth);
    // The recursion has no end; only the stack overflow stops it.
    return Recurse(depth + 1) + frame[0];   // not a tail call
}

void OverflowTheStack() noexcept
{
    // Storing into the volatile g_zero keeps the call from being dropped; the call never returns
    // normally.
    g_zero = Recurse(0);
}

// Wraps a plain function in a noexcept lambda for GuardedCall. The result is true when the call
// ran to its end, and false when a fault was caught into fault.
bool Guard(void (*function)() noexcept, OsFault& fault)
{
    auto call = [function]() noexcept { function(); };
    return GuardedCall(call, fault);
}

std::string Narrow(const std::wstring& text)
{
    // Narrows each wchar_t to char by truncation, which is enough for the ASCII texts compared
    // here.
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(OsExceptionGuardTest, EveryKindOfOsExceptionComesBackAsAFaultAndTheGuardStaysUsable)
{
    struct Case {
        const char* name;
        void (*function)() noexcept;
        DWORD code;
        std::string textPart;   // what the box text names
        bool hardware;          // a processor fault, not a raised exception
    };
    // When hardware fault codes are emulated, processor faults are still caught, but their codes
    // and texts are not checked.
    const bool emulated = testsupport::HardwareFaultCodesAreEmulated();
    // The address is printed with as many hex digits as a pointer has: 16 on 64-bit, 8 on 32-bit.
    const std::string address10 = sizeof(void*) == 8 ? "0000000000000010" : "00000010";
    const Case cases[] = {
        {"write to 0x10", WriteTo0x10, EXCEPTION_ACCESS_VIOLATION,
         "Access violation (C0000005) at address ", true},
        {"read of 0x10", ReadFrom0x10, EXCEPTION_ACCESS_VIOLATION, ". Read of address " + address10, true},
        {"integer divide by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO,
         "Integer divide by zero (C0000094)", true},
        {"custom code", RaiseCustom, 0xE0001234, "External exception E0001234 at address ", false},
        {"non-continuable custom code", RaiseNoncontinuable, 0xE0004321,
         "External exception E0004321", false},
    };
    // A second round over the same cases shows that each caught fault leaves the guard ready for
    // the next call.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OsFault fault;
            EXPECT_FALSE(Guard(c.function, fault));
            if (c.hardware && emulated) continue;   // caught, but under another code
            EXPECT_EQ(fault.Code, c.code);
            std::string text = Narrow(DescribeOsFault(fault));
            // Only part of the text is matched, because the rest names an address that varies from
            // run to run.
            EXPECT_NE(text.find(c.textPart), std::string::npos) << text;
        }
    }
    if (emulated) return;
    OsFault fault;
    EXPECT_FALSE(Guard(WriteTo0x10, fault));
    // An access violation carries two parameters: the kind of access and the address that was
    // touched.
    ASSERT_EQ(fault.ParameterCount, 2u);
    EXPECT_EQ(fault.Parameters[0], 1u);      // a write
    EXPECT_EQ(fault.Parameters[1], 0x10u);
    EXPECT_TRUE(Narrow(DescribeOsFault(fault)).ends_with(". Write of address " + address10));
    // The text also names the module that holds the faulting code, here the test program itself.
    EXPECT_NE(Narrow(DescribeOsFault(fault)).find("in module 'vcl_tests.exe'"),
              std::string::npos);

    int calls = 0;
    auto call = [&calls]() noexcept { ++calls; };
    // A call that does not fault returns true and runs the function exactly once.
    EXPECT_TRUE(GuardedCall(call, fault));
    EXPECT_EQ(calls, 1);
}

TEST(OsExceptionGuardTest, AFaultResumesWithTheCallersRegistersAndControlWords)
{
    if (testsupport::HardwareFaultCodesAreEmulated())
        GTEST_SKIP() << "the emulator does not deliver a fault raised with every register changed";
    bool returned = true;
    // RegisterCheck calls the lambda with known values in the caller's registers. After the fault
    // is caught and the lambda returns, every bit of its answer must be clear.
    unsigned changed = RegisterCheck(
        [](void* result) {
            // ClobberAndFault changes everything before it faults, so any register or control word
            // the guard fails to give back shows up in changed.
            auto call = []() noexcept { ClobberAndFault(); };
            OsFault fault;
            *static_cast<bool*>(result) = GuardedCall(call, fault);
        },
        &returned);
    // False means the guard reported the fault; true would mean the call ran to its end.
    EXPECT_FALSE(returned);
    EXPECT_EQ(changed, 0u) << "1 registers, 2 xmm, 4 direction, 8 MXCSR, 16 x87 control, "
                              "32 x87 stack";
}

TEST(OsExceptionGuardTest, GuardsNestAndEachFaultGoesToTheNearestOne)
{
    std::vector<std::string> events;
    auto inner = [&events]() noexcept {
        events.push_back("inner");
        RaiseCustom();
        events.push_back("inner went on");
    };
    auto outer = [&]() noexcept {
        OsFault innerFault;
        // The inner guard catches the custom exception, so the rest of inner is skipped and "inner
        // went on" is never recorded.
        bool returned = GuardedCall(inner, innerFault);
        events.push_back("inner returned=" + std::to_string(returned) +
                         " code=" + std::to_string(innerFault.Code == 0xE0001234));
        auto clean = [&events]() noexcept { events.push_back("clean"); };
        OsFault cleanFault;
        // A guarded call that faults nothing, made after a caught fault, returns true.
        events.push_back("clean returned=" + std::to_string(GuardedCall(clean, cleanFault)));
        // No guard inside outer is active here, so this fault goes to the outermost guard, and
        // "outer went on" is skipped.
        WriteTo0x10();
        events.push_back("outer went on");
    };
    OsFault fault;
    EXPECT_FALSE(GuardedCall(outer, fault));
    if (!testsupport::HardwareFaultCodesAreEmulated()) {
        EXPECT_EQ(fault.Code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"inner", "inner returned=0 code=1", "clean",
                                                "clean returned=1"}));
    // Both guards are gone: a fault now would not be caught, so only a clean call is made.
    auto clean = []() noexcept {};
    EXPECT_TRUE(GuardedCall(clean, fault));
}

TEST(OsExceptionGuardTest, CppExceptionsInsideAGuardedCallKeepWorkingAlsoAfterAFaultInACatchBlock)
{
    // A callback of the launcher inside the call throws and catches its own exception.
    std::vector<std::string> events;
    auto callback = [&events]() noexcept {
        try {
            throw std::runtime_error("inside");
        } catch (const std::exception& exception) {
            events.push_back(exception.what());
        }
    };
    OsFault fault;
    // An exception thrown and caught entirely inside the guarded call is handled as usual, and the
    // call returns true.
    EXPECT_TRUE(GuardedCall(callback, fault));

    // A fault while an exception is being handled: afterwards nothing counts as caught.
    auto faultInCatch = [&events]() noexcept {
        try {
            throw Exception(L"being handled");
        } catch (const Exception&) {
            events.push_back("in catch");
            // The fault happens while the Exception is still being handled, so the guard takes
            // over in the middle of a catch block.
            WriteTo0x10();
        }
    };
    EXPECT_FALSE(GuardedCall(faultInCatch, fault));
    // After the guard returns, no exception is current and none is counted as uncaught: the state
    // of the abandoned exception has been cleared.
    EXPECT_FALSE(std::current_exception());
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    // A new throw and catch still work afterwards, and the exception is current only inside the
    // catch.
    try {
        throw std::logic_error("after");
    } catch (const std::exception& exception) {
        events.push_back(exception.what());
        EXPECT_TRUE(std::current_exception());
    }
    EXPECT_FALSE(std::current_exception());
    EXPECT_EQ(events, (std::vector<std::string>{"inside", "in catch", "after"}));
}

// A box's guard among the abandoned frames: the thread no longer counts the box as up. The
// dialog loops' hook stays: it is the application's, not the box's.
TEST(OsExceptionGuardTest, AFaultThatAbandonsABoxsGuardTakesTheBoxAlong)
{
    // A hidden popup window that only serves as a valid target for the message passed to
    // CallMsgFilterW.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MSG msg{window, WM_NULL, 0, 0, 0, {}};
    int depthInside = -1;
    bool hookedInside = false;
    auto abandoned = [&]() noexcept {
        // The guard is built inside the guarded call, and the fault abandons its frame.
        ModalLoopGuard guard(nullptr);
        depthInside = ModalLoopGuard::Depth();
        // While the guard is up, CallMsgFilterW returns nonzero for a dialog-box message, meaning
        // a hook handled it.
        hookedInside = CallMsgFilterW(&msg, MSGF_DIALOGBOX) != 0;
        WriteTo0x10();
    };
    OsFault fault;

    EXPECT_FALSE(GuardedCall(abandoned, fault));

    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(hookedInside);   // the guard dispatched it itself
    // Depth is back to 0 even though the guard's frame was abandoned, while the dialog hook still
    // answers on the next line.
    EXPECT_EQ(ModalLoopGuard::Depth(), 0);
    EXPECT_TRUE(CallMsgFilterW(&msg, MSGF_DIALOGBOX));
    DestroyWindow(window);
}

TEST(OsExceptionGuardTest, AStackOverflowIsCaughtAndTheNextOneIsCaughtTheSameWay)
{
    // Two rounds show that the stack can overflow again after the first overflow and is caught the
    // same way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OsFault fault;
        EXPECT_FALSE(Guard(OverflowTheStack, fault));
        if (!testsupport::HardwareFaultCodesAreEmulated()) {   // caught there, under another code
            EXPECT_EQ(fault.Code, DWORD(EXCEPTION_STACK_OVERFLOW));   // the guard pages are back
        }
    }
}
