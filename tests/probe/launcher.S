/*
 * The smallest boot loader: runs from the reset vector, and enters the image in any mode with any registers.
 * It also stands in for the debug monitor that an image started in user mode needs.
 */

#include "arm/assembly.inc"
#include "tests/probe/semihosting.h"

#define ANGEL_ENTER_SUPERVISOR 0x17

        .section .start, "ax"
function start
        b       launch
        b       fail
        b       monitor
        .rept   5
        b       fail
        .endr

/* The rig writes these words. */
request:
        .long   0, 0, 0                         @ r0, r1, r2
        .long   0                               @ Control field of the CPSR
        .long   0                               @ Where to jump
end_function start

launch:
        adr     r5, request
        ldmia   r5, {r0-r4}
        msr     cpsr_c, r3
        mov     pc, r4

/* Stays in supervisor mode, and spoils the registers that a monitor may. */
monitor:
        ldr     r1, [lr, #-4]
        bic     r1, r1, #0xff000000
        ldr     r2, =SEMIHOSTING_CALL
        cmp     r1, r2
        cmpeq   r0, #ANGEL_ENTER_SUPERVISOR
        bne     fail
        mov     r0, #SYS_WRITE0
        adr     r1, monitor_text
        svc     #SEMIHOSTING_CALL
        mov     pc, lr

fail:
        mov     r0, #SYS_WRITE0
        adr     r1, failure_text
        svc     #SEMIHOSTING_CALL
        mov     r0, #SYS_EXIT
        ldr     r1, =EXIT_REASON_ERROR
        svc     #SEMIHOSTING_CALL

monitor_text:
        .asciz  "launcher: monitor called\n"
        .balign 4
failure_text:
        .asciz  "launcher: unexpected exception\n"
        .balign 4
