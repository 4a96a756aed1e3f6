// Fields of the program status and system control registers, for assembly and C++ alike.
#pragma once

#define PSR_MODE_MASK 0x1f
#define PSR_MODE_PRIVILEGED_MASK 0x03  // Both bits are clear in user mode alone.
#define PSR_MODE_SVC 0x13
#define PSR_MODE_HYP 0x1a
#define PSR_F (1 << 6)
#define PSR_I (1 << 7)
#define PSR_A (1 << 8)

// HSCTLR has the bits that it shares with SCTLR in the same places.
#define SCTLR_M (1 << 0)  // MMU or protection unit
#define SCTLR_A (1 << 1)  // Alignment checks
#define SCTLR_C (1 << 2)  // Data or unified cache
#define SCTLR_W (1 << 3)  // Write buffer
#define SCTLR_P (1 << 4)  // 32-bit program space
#define SCTLR_D (1 << 5)  // 32-bit data space; CP15BEN from ARMv7 on
#define SCTLR_CP15BEN SCTLR_D
#define SCTLR_ITD (1 << 7)    // IT instruction disabled
#define SCTLR_SED (1 << 8)    // SETEND disabled
#define SCTLR_I (1 << 12)     // Instruction cache
#define SCTLR_RR (1 << 14)    // Round-robin replacement
#define SCTLR_WXN (1 << 19)   // Writable implies execute-never
#define SCTLR_UWXN (1 << 20)  // Likewise for what user mode can write
#define SCTLR_U (1 << 22)     // ARMv6 unaligned-access model
#define SCTLR_TRE (1 << 28)   // TEX remap
#define SCTLR_TE (1 << 30)    // Exceptions taken in Thumb state

#define ID_MMFR0_VMSA_MASK 0xf
