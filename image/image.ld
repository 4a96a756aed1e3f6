/* The image from its first byte to the end of its heap. Runs through the C preprocessor first. */

#include "image_layout.h"

#define GLOBAL_OFFSET_TABLE_SLOTS 10

ENTRY(image_header)

SECTIONS
{
    /* Always 0, but for the trial link that exposes absolute addresses. */
    . = link_address;

    .text : {
        image_start = .;
        KEEP(*(.header))
        . = ALIGN(PE_SECTION_ALIGNMENT);

        code_start = .;
        KEEP(*(.boot.entry))
        KEEP(*(.boot.cache_enable))
        KEEP(*(.boot.cache_table))
        KEEP(*(.boot.cache_disable))
        KEEP(*(.boot.cache_clean))
        /* A moved image's address is rounded down. Whole granules here keep it off the code that is doing the move. */
        . = check_overlap_and_relocate + ALIGN(. - check_overlap_and_relocate, RELOCATION_GRANULE);
        cache_code_end = .;
        KEEP(*(.boot.kernel_entry))
        KEEP(*(.boot.uefi_entry))
        boot_code_end = .;

        /* All of our own code ships, called or not; of the libraries, only what it uses. */
        KEEP(*libboot.a:*(.text .text.*))
        KEEP(*libstub.a:*(.text .text.*))
        *(.text .text.*)
    }

    .rodata : {
        KEEP(*(.extension_table))
        *(.rodata .rodata.*)
    }

    .payload : {
        KEEP(*(.payload))
    }

    .data : ALIGN(PE_SECTION_ALIGNMENT) {
        data_start = .;
        KEEP(*(.global_offset_table))
        global_offset_table_end = .;
        *(.data .data.*)
        . = ALIGN(PE_FILE_ALIGNMENT);
        data_end = .;
    }

    .bss (NOLOAD) : {
        bss_start = .;
        *libboot.a:*(.bss .bss.*)
        . = ALIGN(8);
        bss_end = .;
    }

    stack_top = bss_end + BOOT_STACK_SIZE;
    heap_end = stack_top + BOOT_HEAP_SIZE;

    .stray_bss (NOLOAD) : { *(.bss .bss.* COMMON) }
    .needs_start_up : { *(.got .got.*) KEEP(*(.init_array .init_array.* .ctors)) }
    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment) }
}

relocation_gap = ABSOLUTE((cache_code_end - check_overlap_and_relocate + RELOCATION_GRANULE) & -RELOCATION_GRANULE);
uefi_kernel_size_limit = UEFI_KERNEL_SIZE_LIMIT;

image_file_size = ABSOLUTE(data_end - image_start);
extension_table_offset = ABSOLUTE(image_extension_table - image_start);
payload_size_word_offset = ABSOLUTE(payload_size_word - image_start);

pe_code_offset = ABSOLUTE(code_start - image_start);
pe_code_size = ABSOLUTE(data_start - code_start);
pe_data_offset = ABSOLUTE(data_start - image_start);
pe_data_file_size = ABSOLUTE(data_end - data_start);
/* The heap is claimed too, or the firmware could put the device tree, the RAM disk or its own data there. */
pe_data_memory_size = ABSOLUTE(ALIGN(heap_end - data_start, PE_FILE_ALIGNMENT));
pe_image_size = pe_data_offset + pe_data_memory_size;

#define BEFORE(first, second) ASSERT(ABSOLUTE(first) < ABSOLUTE(second), "the boot code is out of order")

/* A move leaves behind what lies before the restart point; without one the kernel may reach up to the fix-up. */
ASSERT(boot_entry == code_start, "the boot code is out of order")
BEFORE(boot_entry, check_overlap_and_relocate)
BEFORE(check_overlap_and_relocate, fix_up_and_decompress)
BEFORE(fix_up_and_decompress, enable_caches)
BEFORE(enable_caches, run_processor_cache_op)
/* The UEFI road cleans everything from here to its own end as one range. */
BEFORE(run_processor_cache_op, disable_caches)
BEFORE(disable_caches, clean_invalidate_caches)
BEFORE(clean_invalidate_caches, cache_code_end)
BEFORE(cache_code_end - 1, kernel_entry_hyp_vectors)
BEFORE(kernel_entry_hyp_vectors, branch_to_kernel)
BEFORE(branch_to_kernel, disable_hyp_mmu_and_jump)
BEFORE(disable_hyp_mmu_and_jump, enter_boot_path_from_uefi)
BEFORE(enter_boot_path_from_uefi, boot_code_end)
BEFORE(boot_code_end - 1, hyp_trap_vectors)

ASSERT((ABSOLUTE(kernel_entry_hyp_vectors) | ABSOLUTE(hyp_trap_vectors)) % HYP_VECTOR_ALIGNMENT == 0,
       "a HYP vector table is not on a 32-byte boundary")
ASSERT(global_offset_table_end - data_start == 4 * GLOBAL_OFFSET_TABLE_SLOTS,
       "the global offset table does not have its ten slots")
ASSERT(pe_data_file_size == PE_FILE_ALIGNMENT, "the initialised data has outgrown its 512 bytes")
ASSERT(SIZEOF(.stray_bss) == 0, "a global of code that runs before the BSS is cleared lies in the BSS")
ASSERT(SIZEOF(.needs_start_up) == 0, "nothing runs static constructors or fills the compiler's own offset table")
