#include "runtime/char_class.h"

#include <initializer_list>

namespace {

struct byte_range {
  int first;
  int last = first;
};

consteval std::array<uint8_t, 256> classify_latin1() {
  std::array<uint8_t, 256> table = {};
  const auto mark = [&table](char_class bit, std::initializer_list<byte_range> ranges) {
    for (const auto& range : ranges) {
      for (int byte = range.first; byte <= range.last; ++byte) table[byte] |= bit;
    }
  };
  mark(CHAR_UPPER, {{'A', 'Z'}, {0xc0, 0xd6}, {0xd8, 0xde}});
  mark(CHAR_LOWER, {{'a', 'z'}, {0xdf, 0xf6}, {0xf8, 0xff}});
  mark(CHAR_DIGIT, {{'0', '9'}});
  mark(CHAR_CONTROL, {{0x00, 0x1f}, {0x7f}});
  mark(CHAR_PUNCTUATION, {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}, {0xa1, 0xbf}, {0xd7}, {0xf7}});
  mark(CHAR_BLANK, {{'\t', '\r'}, {' '}, {0xa0}});
  mark(CHAR_HEX_LETTER, {{'A', 'F'}, {'a', 'f'}});
  mark(CHAR_HARD_SPACE, {{' '}, {0xa0}});
  return table;
}

}  // namespace

constinit const std::array<uint8_t, 256> char_class_table = classify_latin1();
