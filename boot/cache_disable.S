/* Switches the MMU and the data cache off for the kernel. The instruction cache stays as it is. */

#include "boot/cache.inc"

/* Clears bits of the control register and leaves 0 in r0 for the maintenance that follows. */
.macro switch_off bits
        cp15_read r0, SCTLR
        bic     r0, r0, #\bits
        cp15_write r0, SCTLR
        mov     r0, #0
.endm

        .section .boot.cache_disable, "ax"

/* Whatever must reach memory has to be cleaned first: some of these routines discard the data cache. */
function disable_caches
        mov     r3, #DISABLE_SLOT
        b       run_processor_cache_op
end_function disable_caches

function caches_off_v4_mpu
        switch_off (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, DRAIN_WRITE_BUFFER
        cp15_write r0, DCACHE_INVALIDATE_ALL
        cp15_write r0, ICACHE_INVALIDATE_ALL
        mov     pc, lr
end_function caches_off_v4_mpu

function caches_off_v3_mpu
        switch_off (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, V3_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function caches_off_v3_mpu

function caches_off_v4_mmu
        switch_off (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, BOTH_CACHES_INVALIDATE_ALL
        cp15_write r0, TLB_INVALIDATE_ALL
        mov     pc, lr
end_function caches_off_v4_mmu

function caches_off_v7
        switch_off (SCTLR_M | SCTLR_C)
        cp15_write r0, TLB_INVALIDATE_ALL
        cp15_write r0, BRANCH_PREDICTOR_INVALIDATE
        cp15_write r0, DATA_BARRIER
        cp15_write r0, INSTRUCTION_BARRIER
        mov     pc, lr
end_function caches_off_v7
