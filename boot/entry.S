/* The classic road, from the boot loader's jump to the kernel. The UEFI road joins it at fix_up_and_decompress. */

#include "arm/kernel_size.inc"
#include "boot/boot_state.inc"

#define ANGEL_CALL              0x123456
#define ANGEL_ENTER_SUPERVISOR  0x17

/* Boards put their RAM on a 128 MiB boundary more often than not. */
#define RAM_GUESS_MASK          0xf8000000

/* A kernel that starts less than this above our BSS might have its page table on the image, its stack or its heap. */
#define DEFERRAL_HEADROOM       (PAGE_TABLE_SIZE + 0x100000 - 8)

#define COPY_STEP               32

        .section .boot.entry, "ax"

/*
 * Gets into supervisor mode and decides where the kernel goes.
 * In: r1 = machine id, r2 = device tree or tag list; any mode.  No stack.  Never returns.
 */
function boot_entry
        /* FIQ mode has its own r8 to r12, so until the mode is settled everything stays below r8. */
        mrs     r5, cpsr
        bl      setup_hyp_stub
        mov     r7, r1
        mov     r6, r2

        /* User mode cannot leave by itself; a debug monitor has to help. */
        tst     r5, #PSR_MODE_PRIVILEGED_MASK
        moveq   r0, #ANGEL_ENTER_SUPERVISOR
        svceq   #ANGEL_CALL

        test_hyp_mode cpsr, r0
        bne     .Lswitch_mode
        drop_from_hyp_mode
        b       .Lin_supervisor_mode
.Lswitch_mode:
        mrs     r0, cpsr
        bic     r0, r0, #PSR_MODE_MASK
        orr     r0, r0, #PSR_MODE_SVC | PSR_I | PSR_F
        msr     cpsr_c, r0
.Lin_supervisor_mode:
        msr     spsr_cxsf, r5
        mov     r8, r6

        adr     r5, boot_entry
        run_address sp, stack_top
        and     r0, r5, #RAM_GUESS_MASK
        mov     r1, r8
        bl      detect_ram_start
        add     r4, r0, #KERNEL_OFFSET

        /* Measured as a distance, since the end of the headroom may lie beyond 4 GiB. */
        cmp     r4, r5
        bls     .Lcaches_now
        run_address r0, bss_end
        subs    r0, r4, r0
        ldrhs   r1, .Ldeferral_headroom
        cmphs   r0, r1
        orrlo   r4, r4, #caches_deferred
        blo     check_overlap_and_relocate
.Lcaches_now:
        bl      enable_caches
end_function boot_entry

/*
 * Moves the image above the kernel's end if decompression would destroy it, and starts again in the copy.
 * In: the boot state but for sp.  No stack.  Never returns.
 */
function check_overlap_and_relocate
        run_address sp, stack_top
        bic     r6, r4, #caches_deferred

        add     r0, sp, #BOOT_HEAP_SIZE + PAGE_TABLE_SIZE
        cmp     r6, r0
        bhs     fix_up_and_decompress

        read_kernel_size r1, r2, r3
        add     r6, r6, r1                      @ r6 = kernel's end
        adr     r0, fix_up_and_decompress
        cmp     r6, r0
        bls     fix_up_and_decompress

        /* The gap keeps the copy off this code and the cache routines, which run here until the jump. */
        ldr     r0, .Lrelocation_gap
        add     r6, r6, r0
        bic     r6, r6, #RELOCATION_GRANULE - 1 @ r6 = destination
        adr     r9, check_overlap_and_relocate
        bic     r9, r9, #COPY_STEP - 1          @ r9 = source
        sub     r5, r6, r9                      @ r5 = distance moved

        /* Now, while the copy has not yet overwritten the hypervisor stub that serves this call. */
        test_boot_mode_hyp r0
        bne     .Lcopy
        run_address r0, hyp_trap_vectors
        add     r0, r0, r5
        bl      set_hyp_vector_base

.Lcopy: /* From the top down, since the copy may overlap the original. */
        run_address r6, data_end
        add     r6, r6, #COPY_STEP - 1
        bic     r6, r6, #COPY_STEP - 1
        add     r5, r6, r5                      @ r6, r5 = top of source and destination
1:      ldmdb   r6!, {r0-r3, r10-r12, lr}
        stmdb   r5!, {r0-r3, r10-r12, lr}
        cmp     r6, r9
        bhi     1b

        mov     r0, r5
        sub     r5, r5, r6                      @ r5 = distance moved
        add     r1, sp, r5
        bl      clean_invalidate_caches

        adr     r0, check_overlap_and_relocate
        add     pc, r0, r5
end_function check_overlap_and_relocate

/*
 * Makes the image fit to run compiled code, decompresses the kernel and enters it.
 * The kernel may overwrite everything before this point.
 * In: the boot state.  Never returns.
 */
function fix_up_and_decompress
        /* Linked for address 0, the image's start is its load offset. */
        run_address r0, image_start
        run_address r1, global_offset_table
        run_address r2, global_offset_table_end
        cmp     r0, #0
        beq     .Lclear_bss
1:      ldr     r3, [r1]
        add     r3, r3, r0
        str     r3, [r1], #4
        cmp     r1, r2
        blo     1b

.Lclear_bss: /* The last step may spill into the bottom of the stack, which is still empty. */
        run_address r9, bss_start
        run_address r10, bss_end
        .irp    reg, r0, r1, r2, r3
        mov     \reg, #0
        .endr
1:      stmia   r9!, {r0-r3}
        cmp     r9, r10
        blo     1b

        tst     r4, #caches_deferred
        bic     r4, r4, #caches_deferred
        blne    enable_caches

        mov     r0, r4
        mov     r1, sp
        add     r2, sp, #BOOT_HEAP_SIZE
        mov     r3, r7
        bl      decompress_payload

        read_kernel_size r1, r2, r3
        mov     r0, r4
        add     r1, r4, r1
        bl      clean_invalidate_caches
        bl      disable_caches

        test_boot_mode_hyp r0
        bne     branch_to_kernel

        /* If this code runs in HYP mode itself, the first of the two calls already ends in the kernel. */
        run_address r0, kernel_entry_hyp_vectors
        bl      set_hyp_vector_base
        armv7   hvc 0
        b       .
end_function fix_up_and_decompress

.Ldeferral_headroom:
        .long   DEFERRAL_HEADROOM
.Lrelocation_gap:
        .long   relocation_gap
