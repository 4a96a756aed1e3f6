/* Switches the caches on, and the MMU or the protection unit without which the data cache would do nothing. */

#include "boot/cache.inc"

#define PAGE_TABLE_ALIGN_BITS   14

#define SECTION_BITS            20
#define SECTION_SIZE            (1 << SECTION_BITS)
#define SECTION_TO_ENTRY_SHIFT  18              /* Section address to byte offset in the table */
#define SECTION_TYPE            0x002
#define SECTION_BUFFERABLE      0x004
#define SECTION_CACHEABLE       0x008
#define SECTION_BIT_4           0x010           /* Should be one before ARMv6; execute-never on ARMv7 */
#define SECTION_FULL_ACCESS     0xc00
#define SECTION_RAM_V7          (SECTION_TYPE | SECTION_BUFFERABLE | SECTION_CACHEABLE)
#define SECTION_RAM_V4          (SECTION_RAM_V7 | SECTION_BIT_4)
#define SECTION_DEVICE          (SECTION_TYPE | SECTION_BIT_4)

/* How much from the page table up is taken to be RAM. Beyond it there may be devices, which must not be cached. */
#define WINDOW_SIZE             0x10000000
#define WINDOW_ALIGN_BITS       18

#define DACR_ALL_MANAGERS       0xffffffff
#define DACR_DOMAIN_0_CLIENT    0xfffffffd      /* Only a client obeys execute-never */
#define TTBCR_N                 0x7
#define TTBCR_PD0               (1 << 4)
#define TTBCR_EAE               (1 << 31)

#define MPU_WHOLE_ADDRESS_SPACE 0x3f            /* Base 0, 4 GiB, enabled */
#define MPU_REGION_7            (1 << 7)
#define MPU_REGION_7_FULL       (3 << 14)

        .section .boot.cache_enable, "ax"

/*
 * Switches the caches on as this processor needs it.
 * In: r4 = kernel address; the 16 KiB below it receive the page table.
 */
function enable_caches
        mov     r3, #ENABLE_SLOT
        b       run_processor_cache_op
end_function enable_caches

function caches_on_v4_mpu
        mov     r0, #MPU_WHOLE_ADDRESS_SPACE
        cp15_write r0, MPU_DATA_REGION_7
        cp15_write r0, MPU_INSTRUCTION_REGION_7
        mov     r0, #MPU_REGION_7
        cp15_write r0, MPU_DATA_CACHEABLE
        cp15_write r0, MPU_INSTRUCTION_CACHEABLE
        cp15_write r0, MPU_BUFFERABLE
        mov     r0, #MPU_REGION_7_FULL
        cp15_write r0, MPU_INSTRUCTION_PERMISSIONS
        cp15_write r0, MPU_DATA_PERMISSIONS

        mov     r1, #0
        cp15_write r1, DRAIN_WRITE_BUFFER
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DCACHE_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
        orr     r0, r0, #SCTLR_I
        cp15_write r0, SCTLR
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DCACHE_INVALIDATE_ALL
        mov     pc, lr
end_function caches_on_v4_mpu

function caches_on_v3_mpu
        mov     r0, #MPU_WHOLE_ADDRESS_SPACE
        cp15_write r0, MPU_DATA_REGION_7
        mov     r0, #MPU_REGION_7
        cp15_write r0, MPU_DATA_CACHEABLE
        cp15_write r0, MPU_BUFFERABLE
        mov     r0, #MPU_REGION_7_FULL
        cp15_write r0, MPU_DATA_PERMISSIONS

        mov     r1, #0
        cp15_write r1, V3_CACHE_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        cp15_write r0, SCTLR
        cp15_write r1, V3_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function caches_on_v3_mpu

function caches_on_v6
        cp15_read r0, SCTLR
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_U
        cp15_write r0, SCTLR
        b       caches_on_v4_mmu
end_function caches_on_v6

function caches_on_v4_mmu
        mov     r12, lr
        mov     r6, #SECTION_RAM_V4
        bl      build_flat_page_table
        mov     r2, #0
        cp15_write r2, DRAIN_WRITE_BUFFER
        cp15_write r2, TLB_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_P | SCTLR_D
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        bl      enable_mmu_common
        cp15_write r2, TLB_INVALIDATE_ALL
        mov     pc, r12
end_function caches_on_v4_mmu

function caches_on_fa526
        mov     r12, lr
        mov     r6, #SECTION_RAM_V4
        bl      build_flat_page_table
        mov     r2, #0
        cp15_write r2, BOTH_CACHES_INVALIDATE_ALL
        cp15_write r2, DRAIN_WRITE_BUFFER
        cp15_write r2, TLB_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_I
        bl      enable_mmu_common
        cp15_write r2, TLB_INVALIDATE_ALL
        mov     pc, r12
end_function caches_on_fa526

function caches_on_v7
        mov     r12, lr
        allow_cp15_barriers r0
        cp15_read r11, ID_MMFR0
        ands    r11, r11, #ID_MMFR0_VMSA_MASK   @ r11 = 0 on a processor without an MMU
        movne   r6, #SECTION_RAM_V7
        blne    build_flat_page_table

        mov     r2, #0
        cp15_write r2, DRAIN_WRITE_BUFFER
        cmp     r11, #0
        beq     1f
        cp15_write r2, TLB_INVALIDATE_ALL

1:      cp15_read r0, SCTLR
        bic     r0, r0, #SCTLR_TRE
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        orr     r0, r0, #SCTLR_U
        cmp     r11, #0
        beq     2f

        orr     r0, r0, #SCTLR_M
        cp15_read r6, TTBCR
        bic     r6, r6, #TTBCR_EAE
        bic     r6, r6, #TTBCR_PD0 | TTBCR_N
        mov     r1, #DACR_DOMAIN_0_CLIENT
        cp15_write r3, TTBR0
        cp15_write r1, DACR
        cp15_write r6, TTBCR

2:      cp15_write r2, INSTRUCTION_BARRIER
        cp15_write r0, SCTLR
        cp15_read r0, SCTLR
        cp15_write r2, INSTRUCTION_BARRIER
        mov     pc, r12
end_function caches_on_v7

/*
 * Maps all 4 GiB to themselves, cacheable in a window around the kernel and where this code runs.
 * In: r4 = kernel address, r6 = attributes of a cacheable section.  Out: r3 = the table.
 * Clobbers: r0, r1, r6, r9, r10, flags.
 */
function build_flat_page_table
        sub     r3, r4, #PAGE_TABLE_SIZE
        mov     r3, r3, lsr #PAGE_TABLE_ALIGN_BITS
        mov     r3, r3, lsl #PAGE_TABLE_ALIGN_BITS
        mov     r9, r3, lsr #WINDOW_ALIGN_BITS
        mov     r9, r9, lsl #WINDOW_ALIGN_BITS  @ r9 = start of the window
        orr     r6, r6, #SECTION_FULL_ACCESS
        mov     r10, #SECTION_DEVICE
        orr     r10, r10, #SECTION_FULL_ACCESS

        /* Measured as a distance, since the window's end may lie beyond 4 GiB. */
        mov     r1, #0                          @ r1 = address of the section
1:      subs    r0, r1, r9
        movlo   r0, #WINDOW_SIZE
        cmp     r0, #WINDOW_SIZE
        orrlo   r0, r1, r6
        orrhs   r0, r1, r10
        str     r0, [r3, r1, lsr #SECTION_TO_ENTRY_SHIFT]
        adds    r1, r1, #SECTION_SIZE
        bne     1b

        /* The image may lie anywhere and reach into the next section, if the address space has one. */
        mov     r1, pc, lsr #SECTION_BITS
        mov     r1, r1, lsl #SECTION_BITS
        orr     r0, r1, r6
        str     r0, [r3, r1, lsr #SECTION_TO_ENTRY_SHIFT]
        adds    r1, r1, #SECTION_SIZE
        orrne   r0, r1, r6
        strne   r0, [r3, r1, lsr #SECTION_TO_ENTRY_SHIFT]
        mov     pc, lr
end_function build_flat_page_table

/*
 * Switches on the MMU, the data cache and the write buffer of a processor older than ARMv7.
 * In: r0 = the control value so far, r3 = the page table.  Clobbers: r0, r1.
 */
function enable_mmu_common
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        mov     r1, #DACR_ALL_MANAGERS
        cp15_write r3, TTBR0
        cp15_write r1, DACR
        b       1f

        /* These cores have no barrier. So the switch lies within one cache line, and the return waits for the read. */
        .balign 32
1:      cp15_write r0, SCTLR
        cp15_read r0, SCTLR
        sub     pc, lr, r0, lsr #32
end_function enable_mmu_common
