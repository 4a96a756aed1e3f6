/* Makes what was written through the data cache visible to instruction fetches and to a processor with caches off. */

#include "boot/cache.inc"

/* The cache type register, as it was before ARMv7. */
#define CTR_DATA_LINE_SHIFT     12              /* 2 bits: a line has 8 << n bytes */
#define CTR_DATA_MULTIPLIER     (1 << 14)       /* The cache is half as large again */
#define CTR_DATA_SIZE_SHIFT     18              /* 3 bits: the cache has 512 << n bytes */

/* And from ARMv7 on. */
#define CTR_DMINLINE_SHIFT      16              /* 4 bits: the smallest line has 4 << n bytes */

#define ID_MMFR1_WHOLE_CACHE    (0xf << 16)     /* Not 0 where one operation cleans the whole data cache */

/* Enough for every processor that has no cache type register to ask. */
#define DEFAULT_EVICTION_SIZE   0x10000
#define DEFAULT_LINE_SIZE       32

#define INDEX_SEGMENT_SHIFT     5
#define INDEX_ENTRY_SHIFT       26

.macro return_if_deferred
        tst     r4, #caches_deferred
        movne   pc, lr
.endm

.macro skip_if_deferred label
        tst     r4, #caches_deferred
        bne     \label
.endm

/* reg := base << (a field of the cache type register). */
.macro scale_by_field reg, base, ctr, shift, mask, scratch
        mov     \scratch, \ctr, lsr #\shift
        and     \scratch, \scratch, #\mask
        mov     \reg, #\base
        mov     \reg, \reg, lsl \scratch
.endm

        .section .boot.cache_clean, "ax"

/*
 * Writes back and discards at least the given range. The routines below find its end in r11.
 * In: r0 = start, r1 = end, r4 = kernel address (bit 0: caches deferred).
 */
function clean_invalidate_caches
        mov     r11, r1
        mov     r3, #CLEAN_SLOT
        b       run_processor_cache_op
end_function clean_invalidate_caches

function caches_clean_v4_mpu
        return_if_deferred
        mov     r1, #7 << INDEX_SEGMENT_SHIFT
1:      orr     r2, r1, #63 << INDEX_ENTRY_SHIFT
2:      cp15_write r2, DCACHE_CLEAN_INVALIDATE_INDEX
        subs    r2, r2, #1 << INDEX_ENTRY_SHIFT
        bhs     2b
        subs    r1, r1, #1 << INDEX_SEGMENT_SHIFT
        bhs     1b

        mov     r1, #0
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function caches_clean_v4_mpu

/* This cache writes through, so there is nothing to write back. */
function caches_clean_v3_mpu
        return_if_deferred
        mov     r1, #0
        cp15_write r1, V3_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function caches_clean_v3_mpu

/*
 * With no clean operation common to these cores, dirty lines are pushed out by reading twice the cache's size.
 * In: r9 = MIDR, which is what a processor without a cache type register answers in its place.
 */
function caches_clean_v4
        return_if_deferred
        mov     r2, #DEFAULT_EVICTION_SIZE
        mov     r10, #DEFAULT_LINE_SIZE
        cp15_read r3, CTR
        cmp     r3, r9
        beq     1f
        scale_by_field r2, 0x400, r3, CTR_DATA_SIZE_SHIFT, 7, r1
        tst     r3, #CTR_DATA_MULTIPLIER
        addne   r2, r2, r2, lsr #1
        scale_by_field r10, 8, r3, CTR_DATA_LINE_SHIFT, 3, r1

1:      bic     r1, pc, #63
2:      ldr     r3, [r1], r10
        subs    r2, r2, r10
        bhi     2b

        mov     r1, #0
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DCACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function caches_clean_v4

function caches_clean_v5tej
        return_if_deferred
1:      cp15_read APSR_nzcv, DCACHE_TEST_CLEAN_INVALIDATE
        bne     1b
        mov     r1, #0
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function caches_clean_v5tej

function caches_clean_fa526
        return_if_deferred
        mov     r1, #0
        cp15_write r1, DCACHE_CLEAN_INVALIDATE_ALL
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function caches_clean_fa526

/* From ARMv6 on the instruction cache may be running while the MMU is off, so it is invalidated regardless. */
function caches_clean_v6
        mov     r1, #0
        skip_if_deferred 1f
        cp15_write r1, DCACHE_CLEAN_INVALIDATE_ALL
1:      cp15_write r1, ICACHE_INVALIDATE_ALL
        skip_if_deferred 2f
        cp15_write r1, UNIFIED_CLEAN_INVALIDATE_ALL
2:      cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function caches_clean_v6

function caches_clean_v7
        allow_cp15_barriers r1
        mov     r10, #0
        skip_if_deferred .Linstruction_side
        cp15_read r1, ID_MMFR1
        tst     r1, #ID_MMFR1_WHOLE_CACHE
        beq     .Lline_by_line
        cp15_write r10, DCACHE_CLEAN_INVALIDATE_ALL
        b       .Linstruction_side

.Lline_by_line:
        cp15_read r3, CTR
        scale_by_field r2, 4, r3, CTR_DMINLINE_SHIFT, 0xf, r1
        sub     r1, r2, #1
        bic     r0, r0, r1                      @ r0 = first line
        sub     r11, r11, #1
        bic     r11, r11, r1                    @ r11 = last line
        cmp     r0, r11
        bhi     .Linstruction_side
1:      cp15_write r0, DCACHE_CLEAN_INVALIDATE_LINE
        cmp     r0, r11                         @ Before the step, which wraps after the last line of memory
        add     r0, r0, r2
        blo     1b

.Linstruction_side:
        cp15_write r10, DATA_BARRIER
        cp15_write r10, ICACHE_INVALIDATE_ALL
        cp15_write r10, DATA_BARRIER
        cp15_write r10, INSTRUCTION_BARRIER
        mov     pc, lr
end_function caches_clean_v7
