ENTRY(start)

SECTIONS
{
    .text program_address : { KEEP(*(.start)) *(.text .text.* .rodata .rodata.* .data .data.*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}
