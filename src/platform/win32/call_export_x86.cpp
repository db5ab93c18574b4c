// jev_call_export_x86 in assembly (see call_export_x86.h). The body is the same for mingw i686
// and Linux i386; only the symbol prefix (an underscore on Windows) and the ELF symbol type
// differ. Compiled only for 32-bit x86.
#include "platform/win32/call_export_x86.h"

#if !defined(__i386__)
#error "call_export_x86.cpp is for 32-bit x86 targets only"
#endif

#define JEV_TEXT2(x) #x
#define JEV_TEXT(x) JEV_TEXT2(x)
#define JEV_CALL_SYMBOL JEV_TEXT(__USER_LABEL_PREFIX__) "jev_call_export_x86"
#if defined(__ELF__)
#define JEV_CALL_TYPE ".type " JEV_CALL_SYMBOL ", @function\n"
#define JEV_CALL_SIZE ".size " JEV_CALL_SYMBOL ", . - " JEV_CALL_SYMBOL "\n"
#else
#define JEV_CALL_TYPE ""
#define JEV_CALL_SIZE ""
#endif

// Frame: ebp, then the saved ebx, esi, edi below it. The stack is aligned to 16 bytes (the
// i386 Linux convention; harmless on Windows), then five zero words and the fifteen arguments
// are pushed: 80 bytes, so the call itself stands on a 16-byte boundary. Whatever the export
// pops, esp is recomputed from ebp, which every export preserves. The file holds nothing else,
// so switching to .text here leaves the compiler's own output alone.
// clang-format off
asm(".text\n"
    ".globl " JEV_CALL_SYMBOL "\n"
    JEV_CALL_TYPE
    ".p2align 4\n"
    JEV_CALL_SYMBOL ":\n"
    "  .cfi_startproc\n"
    "  pushl %ebp\n"
    "  .cfi_def_cfa_offset 8\n"
    "  .cfi_offset %ebp, -8\n"
    "  movl %esp, %ebp\n"
    "  .cfi_def_cfa_register %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  .cfi_offset %ebx, -12\n"
    "  .cfi_offset %esi, -16\n"
    "  .cfi_offset %edi, -20\n"
    "  movl 12(%ebp), %esi\n"  // arguments
    "  andl $-16, %esp\n"
    "  xorl %eax, %eax\n"
    "  pushl %eax\n"
    "  pushl %eax\n"
    "  pushl %eax\n"
    "  pushl %eax\n"
    "  pushl %eax\n"
    "  movl $15, %ecx\n"
    "1:\n"
    "  pushl -4(%esi,%ecx,4)\n"  // arguments[14] first, arguments[0] last
    "  decl %ecx\n"
    "  jnz 1b\n"
    "  call *8(%ebp)\n"  // function
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  .cfi_def_cfa %esp, 4\n"
    "  ret\n"
    "  .cfi_endproc\n"
    JEV_CALL_SIZE);
// clang-format on
