#pragma once

#include <array>
#include <cstdint>

/// The image's only absolute addresses. fix_up_and_decompress adds the load offset to every slot and clears the BSS;
/// code that runs earlier must touch neither.
struct address_slots {
  const uint8_t* payload_end;
  uint32_t* heap_cursor;  ///< The next free byte, or 0 before the first allocation.
  const uint8_t* payload_start;
  int32_t* heap_block_count;
  std::array<uint32_t, 256>* crc32_table;
  uint32_t* heap_limit;
  void (*halt_with_message)(const char* message);
  uint32_t* output_base;
  uint32_t* boot_machine_id;
  uint32_t* heap_base;
};

extern "C" address_slots global_offset_table;
