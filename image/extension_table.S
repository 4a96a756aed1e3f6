/* Tells a boot loader how much memory the boot will take, so that it can keep its own data out of the way. */

#include "image_layout.h"

#define KERNEL_SIZE_TAG 0x5a534c4b

        .section .extension_table, "a"
        .balign 4
        .global image_extension_table
image_extension_table:
        .long   (1f - image_extension_table) / 4
        .long   KERNEL_SIZE_TAG
        .long   payload_size_word_offset
        .long   kernel_bss_size
        .long   KERNEL_OFFSET
        .long   BOOT_HEAP_SIZE
1:      .long   0
