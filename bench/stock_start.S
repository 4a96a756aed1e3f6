#include "arm/assembly.inc"
#include "bench/stock_layout.h"
#include "image_layout.h"

        .global program_address
        .equ    program_address, STOCK_PROGRAM_ADDRESS

        .section .start, "ax"

/* Decodes the stream and enters the kernel, as the image would.  In: r0 = the stream's size. */
function start
        mov     sp, #STOCK_PROGRAM_ADDRESS
        bl      decode_with_stock_library
        mov     r0, #0
        mov     r2, #0
        mov     pc, #KERNEL_OFFSET
end_function start
