/* The probe kernel's entry: notes the processor's state before anything can change it. */

#include "arm/assembly.inc"
#include "tests/probe/semihosting.h"

        .section .start, "ax"
function start
        b       1f
.Lkernel_size:
        .long   program_size                    @ A test that appends bytes to the kernel corrects this

1:      mrs     r3, cpsr
        cp15_read r4, SCTLR
        mov     r5, #0
        test_hyp_mode cpsr, r6
        bne     2f
        cp15_read r5, HSCTLR
2:      adr     r6, start
        ldr     r7, .Lkernel_size

        /* The image's abandoned page table is the one place known to be free. */
        mov     sp, r6
        push    {r0-r7}
        mov     r0, sp
        bl      report_boot

        mov     r0, #SYS_EXIT
        ldr     r1, =EXIT_REASON_FINISHED
        svc     #SEMIHOSTING_CALL
end_function start

/* In: r0 = operation, r1 = its argument.  Out: r0 = the host's answer. */
function call_host
        svc     #SEMIHOSTING_CALL
        mov     pc, lr
end_function call_host
