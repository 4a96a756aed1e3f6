/* A minimal hypervisor. It holds HYP mode for the kernel while the boot path works in supervisor mode. */

#include "boot/boot_state.inc"
#include "boot/hyp_vectors.inc"

#define HYP_SET_VECTOR_BASE     0
#define HYP_JUMP                1
#define HYP_CALL_REJECTED       0x0badca11

#define HDCR_HPMN               0x1f
#define ID_PFR1_GIC             (0xf << 28)
#define ICC_HSRE_SRE            (1 << 0)
#define ICC_HSRE_ENABLE         (1 << 3)

        .text

/*
 * In HYP mode, undoes whatever the boot loader set up there and installs hyp_trap_vectors. Elsewhere does nothing.
 * Clobbers: r4, r7 (in HYP mode), flags.  No stack.
 */
function setup_hyp_stub
        test_hyp_mode cpsr, r4
        movne   pc, lr

        run_address r7, hyp_trap_vectors
        cp15_write r7, HVBAR

        /* No traps, no second stage of translation, and HYP mode's own MMU and caches off. */
        mov     r4, #0
        cp15_write r4, HCR
        cp15_write r4, HCPTR
        cp15_write r4, HSTR
        cp15_write r4, HSCTLR
        cp15_read r7, HDCR
        and     r7, r7, #HDCR_HPMN
        cp15_write r7, HDCR

        /* A boot loader that ran in HYP mode had no reason to leave supervisor mode's controls in a usable state. */
        cp15_read r7, SCTLR
        orr     r7, r7, #SCTLR_CP15BEN
        bic     r7, r7, #SCTLR_ITD | SCTLR_SED
        bic     r7, r7, #SCTLR_WXN | SCTLR_UWXN
        cp15_write r7, SCTLR

        /* Supervisor mode reads these in place of the real identity, and picks its cache routines by it. */
        cp15_read r7, MIDR
        cp15_write r7, VPIDR
        cp15_read r7, MPIDR
        cp15_write r7, VMPIDR

        cp15_read r7, ID_PFR1
        tst     r7, #ID_PFR1_GIC
        moveq   pc, lr
        cp15_read r7, ICC_HSRE
        orr     r7, r7, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
        cp15_write r7, ICC_HSRE
        armv7   isb

        /* Secure firmware may withhold the system-register interface, and then ICH_HCR is undefined. */
        cp15_read r7, ICC_HSRE
        tst     r7, #ICC_HSRE_SRE
        moveq   pc, lr
        cp15_write r4, ICH_HCR
        mov     pc, lr
end_function setup_hyp_stub

/* In: r0 = the new vector table.  Out: r0 = 0.  Clobbers: r1.  No stack. */
function set_hyp_vector_base
        mov     r1, r0
        mov     r0, #HYP_SET_VECTOR_BASE
        armv7   hvc 0
        mov     pc, lr
end_function set_hyp_vector_base

/* In: r0 = where to continue in HYP mode.  No stack.  Never returns. */
function request_hyp_jump
        mov     r1, r0
        mov     r0, #HYP_JUMP
        armv7   hvc 0
        b       .
end_function request_hyp_jump

/* In: r0 = request, r1 = its argument.  Out: r0 = 0 or HYP_CALL_REJECTED.  No stack. */
function hyp_call_handler
        cmp     r0, #HYP_JUMP
        moveq   pc, r1
        cmp     r0, #HYP_SET_VECTOR_BASE
        bne     1f
        cp15_write r1, HVBAR
        mov     r0, #0
        armv7   eret

1:      armv7   movw r0, #HYP_CALL_REJECTED & 0xffff
        armv7   movt r0, #HYP_CALL_REJECTED >> 16
        armv7   eret
end_function hyp_call_handler

        hyp_vectors hyp_trap_vectors, call_from_hyp=., call_from_below=hyp_call_handler
