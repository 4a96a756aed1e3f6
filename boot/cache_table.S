/* Which cache routines serve which processor. */

#include "boot/cache.inc"

/* Slots hold instructions, not addresses, so the table works wherever the image lies. */
.macro slot routine
        .ifc    \routine, none
        mov     pc, lr
        .else
        b       \routine
        .endif
.endm

.macro row value, mask, enable=none, disable=none, clean=none
        .long   \value, \mask
        slot    \enable
        slot    \disable
        slot    \clean
.endm

        .section .boot.cache_table, "ax"

/*
 * Continues in one slot of the first row that matches this processor.
 * In: r3 = offset of the slot.  Out: r9 = MIDR.  Clobbers: r1, r2, r12, flags.
 */
function run_processor_cache_op
        cp15_read r9, MIDR
        adr     r12, processor_cache_ops
1:      ldmia   r12, {r1, r2}
        eor     r1, r1, r9
        tst     r1, r2
        addeq   pc, r12, r3
        add     r12, r12, #ROW_SIZE
        b       1b
end_function run_processor_cache_op

processor_cache_ops:
        /* The old ID schemes come first: their bits would pass for architecture fields further down. */
        row 0x41000000, 0xff00f000                                                              @ Before ARM7
        row 0x41007000, 0xfff8fe00                                                              @ ARM700, ARM710
        row 0x41807200, 0xffffff00, caches_on_v4_mmu, caches_off_v4_mmu                         @ ARM720T
        row 0x41007400, 0xff00ff00, caches_on_v3_mpu, caches_off_v3_mpu, caches_clean_v3_mpu    @ ARM740T
        row 0x41009400, 0xff00ff00, caches_on_v4_mpu, caches_off_v4_mpu, caches_clean_v4_mpu    @ ARM940T, ARM946E-S
        row 0x41069260, 0xff0ffff0, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v5tej     @ ARM926EJ-S
        row 0x00007000, 0x0000f000                                                              @ Any other ARM7

        row 0x4401a100, 0xffffffe0, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v4        @ SA-110, SA-1100
        row 0x6901b110, 0xfffffff0, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v4        @ SA-1110
        row 0x56056900, 0xffffff00, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v4        @ Marvell 0x69x
        row 0x56158000, 0xfffff000, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v5tej     @ Marvell 0x8xx
        row 0x56050000, 0xff0f0000, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v5tej     @ Other Marvell ARMv5
        row 0x66015261, 0xff01fff1, caches_on_fa526,  caches_off_v4_mmu, caches_clean_fa526     @ FA526

        row 0x00020000, 0x000f0000, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v4        @ ARMv4T
        row 0x00050000, 0x000f0000, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v4        @ ARMv5TE
        row 0x00060000, 0x000f0000, caches_on_v4_mmu, caches_off_v4_mmu, caches_clean_v5tej     @ ARMv5TEJ
        row 0x0007b000, 0x000ff000, caches_on_v6,     caches_off_v4_mmu, caches_clean_v6        @ ARMv6
        row 0x000f0000, 0x000f0000, caches_on_v7,     caches_off_v7,     caches_clean_v7        @ Late ARM11, ARMv7 on
        row 0x00000000, 0x00000000                                                              @ Ends every search
