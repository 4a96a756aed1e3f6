/* The last instructions of the image. A hypervisor call is the only way back up to HYP mode. */

#include "boot/boot_state.inc"
#include "boot/hyp_vectors.inc"

        .section .boot.kernel_entry, "ax"

        hyp_vectors kernel_entry_hyp_vectors, call_from_hyp=disable_hyp_mmu_and_jump, call_from_below=branch_to_kernel

/* In: the boot state, with the kernel in memory and the caches off.  Never returns. */
function branch_to_kernel
        mov     r0, #0
        mov     r1, r7
        mov     r2, r8
        mov     pc, r4
end_function branch_to_kernel

/* For a boot path that ran in HYP mode on the firmware's mapping, which disable_caches does not reach. */
function disable_hyp_mmu_and_jump
        cp15_read r0, HSCTLR
        bic     r0, r0, #SCTLR_M | SCTLR_C
        cp15_write r0, HSCTLR
        armv7   isb
        b       branch_to_kernel
end_function disable_hyp_mmu_and_jump
