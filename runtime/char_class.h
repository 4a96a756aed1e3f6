// The classes of Latin-1 characters, independent of any locale.
#pragma once

#include <array>
#include <cstdint>

enum char_class : uint8_t {
  CHAR_UPPER = 0x01,
  CHAR_LOWER = 0x02,
  CHAR_DIGIT = 0x04,
  CHAR_CONTROL = 0x08,
  CHAR_PUNCTUATION = 0x10,
  CHAR_BLANK = 0x20,
  CHAR_HEX_LETTER = 0x40,
  CHAR_HARD_SPACE = 0x80,
};

/// For each byte, the classes that it belongs to.
extern const std::array<uint8_t, 256> char_class_table;

inline bool is_in_class(char character, uint8_t classes) {
  return (char_class_table[static_cast<uint8_t>(character)] & classes) != 0;
}

inline bool is_blank(char character) { return is_in_class(character, CHAR_BLANK); }
inline bool is_digit(char character) { return is_in_class(character, CHAR_DIGIT); }
inline bool is_hex_digit(char character) { return is_in_class(character, CHAR_DIGIT | CHAR_HEX_LETTER); }
