// The numbers that assembly, the link script and C++ must agree on.
#pragma once

/// The kernel is placed this far above the start of RAM.
#define KERNEL_OFFSET 0x8000

/// The first-level page table, which lies directly below the kernel.
#define PAGE_TABLE_SIZE 0x4000

/// The stack lies above the BSS, and the heap above the stack.
#define BOOT_STACK_SIZE 0x1000
#define BOOT_HEAP_SIZE 0x10000

#define PE_SECTION_ALIGNMENT 0x1000
#define PE_FILE_ALIGNMENT 0x200

/// An image that has to move out of the kernel's way moves to a multiple of this.
#define RELOCATION_GRANULE 256

/// The hypervisor vector base register has no bits for less. A move of the image keeps this alignment.
#define HYP_VECTOR_ALIGNMENT 32

/// What the UEFI stub reserves for the kernel and its page table; the offset counts from the same base as the kernel's.
#define UEFI_RESERVATION_OFFSET 0x3000
#define UEFI_RESERVATION_SIZE 0x2000000
#define UEFI_KERNEL_SIZE_LIMIT (UEFI_RESERVATION_SIZE - (KERNEL_OFFSET - UEFI_RESERVATION_OFFSET))
