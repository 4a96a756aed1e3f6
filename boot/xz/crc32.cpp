#include "boot/xz/crc32.h"

#include <lzma.h>

#include <cstring>
#include <memory>

#include "boot/global_offset_table.h"
#include "runtime/address.h"

namespace {

constexpr uint32_t polynomial = 0xedb88320;

/// Divides out the low byte, into which the input has already been mixed.
uint32_t shift_out_byte(const uint32_t* table, uint32_t crc) { return table[crc & 0xff] ^ (crc >> 8); }

/// Little-endian, so the bytes of a word come up in their order in memory.
uint32_t add_word(const uint32_t* table, uint32_t crc, const uint8_t* aligned) {
  uint32_t word = 0;
  memcpy(&word, std::assume_aligned<sizeof word>(aligned), sizeof word);
  crc ^= word;
#pragma GCC unroll 4
  for (size_t byte = 0; byte < sizeof word; ++byte) crc = shift_out_byte(table, crc);
  return crc;
}

}  // namespace

void build_crc32_table() {
  auto& table = *global_offset_table.crc32_table;
  for (uint32_t byte = 0; byte < table.size(); ++byte) {
    uint32_t remainder = byte;
    for (int bit = 0; bit < 8; ++bit) remainder = (remainder >> 1) ^ ((remainder & 1) != 0 ? polynomial : 0);
    table[byte] = remainder;
  }
}

uint32_t lzma_crc32(const uint8_t* buf, size_t size, uint32_t crc) noexcept {
  const uint32_t* const table = global_offset_table.crc32_table->data();
  const uint8_t* const end = buf + size;
  crc = ~crc;

  while (buf != end && address_of(buf) % sizeof(uint32_t) != 0) crc = shift_out_byte(table, crc ^ *buf++);

  const uint8_t* const words_end = buf + align_down<size_t>(end - buf, sizeof(uint32_t));
#pragma GCC unroll 2
  for (; buf != words_end; buf += sizeof(uint32_t)) crc = add_word(table, crc, buf);

  while (buf != end) crc = shift_out_byte(table, crc ^ *buf++);
  return ~crc;
}
