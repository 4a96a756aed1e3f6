/*
 * Assembles an XZ stream by hand around finished LZMA2 data: header, one block, index and footer.
 * The block header and the index are padded to four bytes and then sealed with a CRC, in that
 * order, because the CRC covers the padding. The index records the block's size without its
 * trailing padding.
 */
#include "tests/rig/xz_stream.h"

using namespace std::string_literals;

namespace {

// The unsigned negation wraps, so 5 bytes get 3 more and 8 get none.
bytes padded(const bytes& data) { return data + bytes(-data.size() % 4, '\0'); }

bytes sealed(const bytes& data) { return data + words({crc32(data)}); }

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes ac 02.
bytes variable_length(size_t value) {
  bytes encoded;
  for (; value >= 0x80; value >>= 7) encoded += static_cast<char>(value | 0x80);
  return encoded + static_cast<char>(value);
}

}  // namespace

uint32_t crc32(const bytes& data) {
  uint32_t crc = UINT32_MAX;
  for (const char byte : data) {
    crc ^= static_cast<uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1) * 0xedb88320;
  }
  return ~crc;
}

bytes wrap_in_xz_stream(const bytes& lzma2, size_t size, uint8_t dictionary_property) {
  const bytes no_check = "\0\0"s;
  const bytes filters = "\x07\x00\x21\x01"s + static_cast<char>(dictionary_property);
  // The first byte gives the header's size as words less one: 2 stands for 12 bytes, which are 7
  // of content, 1 of padding and 4 of CRC.
  const bytes block = sealed(padded("\x02\x01" + filters)) + lzma2;
  const bytes index = sealed(padded("\x00\x01"s + variable_length(block.size()) + variable_length(size)));
  const bytes footer = little_endian(index.size() / 4 - 1, 4) + no_check;
  return "\3757zXZ\0"s + sealed(no_check) + padded(block) + index + words({crc32(footer)}) + footer + "YZ";
}
