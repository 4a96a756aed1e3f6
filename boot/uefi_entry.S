/* Where the UEFI road joins the classic one. The stub has placed the kernel clear of the image, so nothing moves. */

#include "boot/boot_state.inc"

#define NO_MACHINE_ID 0xffffffff

        .section .boot.uefi_entry, "ax"

/*
 * In: r0 = kernel address, r1 = device tree, r2 = its size; boot services have ended.  No stack.  Never returns.
 * With the MMU on, the boot path keeps the firmware's mapping and caches; otherwise it will switch on its own.
 */
function enter_boot_path_from_uefi
        mov     r4, r0
        mov     r8, r1
        add     r5, r1, r2                      @ r5 = end of the tree

        /* This code goes on running after the caches are off, and the firmware may have left it in them only. */
        run_address r0, run_processor_cache_op
        run_address r1, boot_code_end
        bl      clean_invalidate_caches

        mrs     r0, cpsr
        msr     spsr_cxsf, r0
        test_boot_mode_hyp r0
        beq     .Lhyp_mode
        cp15_read r0, SCTLR
        tst     r0, #SCTLR_M
        orreq   r4, r4, #caches_deferred
        b       .Lmode_settled

.Lhyp_mode:
        cp15_read r0, HSCTLR
        tst     r0, #SCTLR_M
        beq     .Lhyp_mmu_off
        bic     r0, r0, #SCTLR_TE               @ Our vectors are A32 code
        cp15_write r0, HSCTLR
        run_address r0, kernel_entry_hyp_vectors
        cp15_write r0, HVBAR
        armv7   isb
        b       .Lmode_settled

.Lhyp_mmu_off: /* enable_caches can only map supervisor mode. */
        mov     r6, r4
        bl      setup_hyp_stub
        drop_from_hyp_mode
        mov     r0, #PSR_MODE_HYP
        msr     spsr_cxsf, r0
        orr     r4, r6, #caches_deferred

.Lmode_settled:
        mov     r0, r8
        mov     r1, r5
        bl      clean_invalidate_caches

        run_address sp, stack_top
        mov     r7, #NO_MACHINE_ID
        b       fix_up_and_decompress
end_function enter_boot_path_from_uefi
