/* A flat program that starts at its first byte and never writes to itself. */
ENTRY(start)

SECTIONS
{
    .text 0 : { KEEP(*(.start)) *(.text .text.* .rodata .rodata.*) . = ALIGN(4); }
    program_size = ABSOLUTE(SIZEOF(.text));

    .data : { *(.data .data.* .bss .bss.* .got .got.*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}

ASSERT(SIZEOF(.data) == 0, "a flat program has no variables and no tables of pointers")
