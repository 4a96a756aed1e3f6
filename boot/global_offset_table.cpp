#include "boot/global_offset_table.h"

#include "boot/halt.h"

extern "C" {

extern const uint8_t compressed_payload[];
extern const uint8_t payload_end[];

// The whole of the BSS. No header declares these, so the slots are the only way to them.
uint32_t heap_limit;
uint32_t heap_base;
uint32_t output_base;
uint32_t boot_machine_id;
std::array<uint32_t, 256> crc32_table;
int32_t heap_block_count;
uint32_t heap_cursor;

[[gnu::section(".global_offset_table")]] constinit address_slots global_offset_table = {
    .payload_end = payload_end,
    .heap_cursor = &heap_cursor,
    .payload_start = compressed_payload,
    .heap_block_count = &heap_block_count,
    .crc32_table = &crc32_table,
    .heap_limit = &heap_limit,
    .halt_with_message = &halt_with_message,
    .output_base = &output_base,
    .boot_machine_id = &boot_machine_id,
    .heap_base = &heap_base,
};
}
