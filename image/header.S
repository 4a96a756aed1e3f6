/*
 * The first page: a program to a classic boot loader, a PE32 header to UEFI firmware.
 * Each file offset equals its link address, so both lay out the same picture. image.ld works out the numbers.
 */

#include "arm/assembly.inc"
#include "image_layout.h"

#define IMAGE_MAGIC                     0x016f2818
#define BYTE_ORDER_MARKER               0x04030201
#define EXTENSION_TABLE_MARKER          0x45454545

#define PE_MACHINE_ARM_MIXED            0x1c2
#define PE_EXECUTABLE_IMAGE             0x0002
#define PE_LINE_NUMBERS_STRIPPED        0x0004
#define PE_32BIT_MACHINE                0x0100
#define PE_DEBUG_STRIPPED               0x0200
#define PE32_MAGIC                      0x10b
#define PE_SUBSYSTEM_EFI_APPLICATION    10
#define PE_DATA_DIRECTORY_COUNT         6
#define PE_SECTION_CODE                 0x00000020
#define PE_SECTION_DATA                 0x00000040
#define PE_SECTION_EXECUTE              0x20000000
#define PE_SECTION_READ                 0x40000000
#define PE_SECTION_WRITE                0x80000000

.macro pe_section name, offset, file_size, memory_size, characteristics
1:      .ascii  "\name"
        .org    1b + 8                          @ Name
        .long   \memory_size                    @ VirtualSize
        .long   \offset                         @ VirtualAddress
        .long   \file_size                      @ SizeOfRawData
        .long   \offset                         @ PointerToRawData
        .long   0, 0                            @ PointerToRelocations, PointerToLinenumbers
        .short  0, 0                            @ NumberOfRelocations, NumberOfLinenumbers
        .long   \characteristics
.endm

        .section .header, "ax"
        .global image_header
image_header:
        /* Firmware wants "MZ" first, and a boot loader executes it: this instruction spells it, its twin undoes it. */
        eor     r5, r5, #0x4d000
        eor     r5, r5, #0x4d000
        .rept   6
        mov     r0, r0
        .endr
        b       boot_entry

        .long   IMAGE_MAGIC
        .long   0                               @ Link address of the start
        .long   image_file_size                 @ Link address of the end
        .long   BYTE_ORDER_MARKER
        .long   EXTENSION_TABLE_MARKER
        .long   extension_table_offset
        .long   pe_header - image_header        @ e_lfanew

pe_header:
        .ascii  "PE\0\0"
        .short  PE_MACHINE_ARM_MIXED            @ Machine
        .short  2                               @ NumberOfSections
        .long   0                               @ TimeDateStamp
        .long   0, 0                            @ PointerToSymbolTable, NumberOfSymbols
        .short  pe_sections - pe_optional_header
        .short  PE_EXECUTABLE_IMAGE | PE_LINE_NUMBERS_STRIPPED | PE_32BIT_MACHINE | PE_DEBUG_STRIPPED

pe_optional_header:
        .short  PE32_MAGIC
        .byte   2, 0x14                         @ MajorLinkerVersion, MinorLinkerVersion
        .long   pe_code_size                    @ SizeOfCode
        .long   pe_data_memory_size             @ SizeOfInitializedData
        .long   0                               @ SizeOfUninitializedData
        .long   uefi_image_entry - image_header @ AddressOfEntryPoint
        .long   pe_code_offset                  @ BaseOfCode
        .long   pe_data_offset                  @ BaseOfData
        .long   0                               @ ImageBase
        .long   PE_SECTION_ALIGNMENT
        .long   PE_FILE_ALIGNMENT
        .short  0, 0                            @ MajorOperatingSystemVersion, MinorOperatingSystemVersion
        .short  3, 0                            @ MajorImageVersion, MinorImageVersion
        .short  0, 0                            @ MajorSubsystemVersion, MinorSubsystemVersion
        .long   0                               @ Win32VersionValue
        .long   pe_image_size                   @ SizeOfImage
        .long   pe_code_offset                  @ SizeOfHeaders
        .long   0                               @ CheckSum
        .short  PE_SUBSYSTEM_EFI_APPLICATION
        .short  0                               @ DllCharacteristics
        .long   0, 0, 0, 0                      @ Stack and heap, reserved and committed
        .long   0                               @ LoaderFlags
        .long   PE_DATA_DIRECTORY_COUNT
        /* All empty, so the firmware relocates nothing. A signing tool fills in the fifth. */
        .fill   PE_DATA_DIRECTORY_COUNT, 8, 0

pe_sections:
        pe_section .text, pe_code_offset, pe_code_size, pe_code_size, \
                (PE_SECTION_CODE | PE_SECTION_EXECUTE | PE_SECTION_READ)
        pe_section .data, pe_data_offset, pe_data_file_size, pe_data_memory_size, \
                (PE_SECTION_DATA | PE_SECTION_READ | PE_SECTION_WRITE)
