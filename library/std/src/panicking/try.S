// The catch boundary for threads inside a C++ catch handler, and for code built without C++
// exceptions. A C++ `catch` cannot be one there: the C++ runtime terminates when a foreign
// exception arrives inside another handler. This frame's unwind information names the library's
// own personality routine and one call-site entry around the call; its landing pad hands the
// exception to __kelp_panic_cleanup.
//
// void __kelp_try(void (*f)(void*), void* data, CaughtPanic* caught): calls f(data) and returns
// with f's return registers untouched (rax, rdx, xmm0, xmm1), so that f's value comes back in
// them; when a panic leaves f, stores the payload's two words in caught[0..16) and 1 in the
// 32-bit flag at caught + 16. The frame is as small as the unwinder allows: one saved register.

    .text
    .globl  __kelp_try
    .type   __kelp_try, @function
    .p2align 4
__kelp_try:
    .cfi_startproc
    .cfi_personality 0x9b, DW.ref.kelp_eh_personality
    .cfi_lsda 0x1b, .Lkelp_try_lsda
    pushq   %rbx
    .cfi_def_cfa_offset 16
    .cfi_offset %rbx, -16
    movq    %rdx, %rbx
    movq    %rdi, %rax
    movq    %rsi, %rdi
.Lkelp_try_call_begin:
    call    *%rax
.Lkelp_try_call_end:
    popq    %rbx
    .cfi_remember_state
    .cfi_def_cfa_offset 8
    .cfi_restore %rbx
    ret
    .cfi_restore_state
.Lkelp_try_landing_pad:
    // %rax holds the exception object (data register 0).
    movq    %rax, %rdi
    call    __kelp_panic_cleanup@PLT
    movq    %rax, (%rbx)
    movq    %rdx, 8(%rbx)
    movl    $1, 16(%rbx)
    popq    %rbx
    .cfi_def_cfa_offset 8
    .cfi_restore %rbx
    ret
    .cfi_endproc
    .size   __kelp_try, .-__kelp_try

    // The LSDA: landing pads relative to the function start, a type table holding one catch-all
    // entry, and one call-site record whose action catches.
    .section .gcc_except_table,"a",@progbits
    .p2align 2
.Lkelp_try_lsda:
    .byte   0xff                                       // landing-pad base: omitted
    .byte   0x03                                       // type table: udata4
    .uleb128 .Lkelp_try_ttbase - .Lkelp_try_ttref
.Lkelp_try_ttref:
    .byte   0x01                                       // call sites: uleb128
    .uleb128 .Lkelp_try_cs_end - .Lkelp_try_cs_begin
.Lkelp_try_cs_begin:
    .uleb128 .Lkelp_try_call_begin - __kelp_try
    .uleb128 .Lkelp_try_call_end - .Lkelp_try_call_begin
    .uleb128 .Lkelp_try_landing_pad - __kelp_try
    .uleb128 1                                         // first action record
.Lkelp_try_cs_end:
    .byte   1                                          // action: type filter 1 (catch all)
    .byte   0                                          // no further action
    .p2align 2
    .long   0                                          // type entry 1: catch-all
.Lkelp_try_ttbase:

    .hidden DW.ref.kelp_eh_personality
    .weak   DW.ref.kelp_eh_personality
    .section .data.rel.local.DW.ref.kelp_eh_personality,"awG",@progbits,DW.ref.kelp_eh_personality,comdat
    .p2align 3
    .type   DW.ref.kelp_eh_personality, @object
    .size   DW.ref.kelp_eh_personality, 8
DW.ref.kelp_eh_personality:
    .quad   kelp_eh_personality

    .section .note.GNU-stack,"",@progbits
