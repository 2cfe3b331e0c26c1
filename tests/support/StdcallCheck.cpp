// The i386 thunk of StdcallCheck.h: pushes the arguments last first, calls, and reports how many
// bytes the call left on the stack; the stack is restored either way.
#if defined(__i386__)
asm(R"(
    .text
    .globl _tg_CallStdcall
_tg_CallStdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    movl %esp, %ebx
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %ebx, %ecx
    subl %esp, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %ebx, %esp
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif
