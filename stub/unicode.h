// The firmware speaks UTF-16, the kernel UTF-8.
#pragma once

#include <cstdint>

inline constexpr char32_t first_high_surrogate = 0xd800;
inline constexpr char32_t first_low_surrogate = 0xdc00;
inline constexpr char32_t first_paired_code_point = 0x10000;
inline constexpr char32_t last_code_point = 0x10ffff;
inline constexpr char32_t replacement_character = 0xfffd;

/// Each half of a surrogate pair carries this many bits of the code point.
inline constexpr int surrogate_bits = 10;
inline constexpr char32_t surrogate_mask = (1 << surrogate_bits) - 1;

/// Each UTF-8 byte after a character's first is the tag plus this many bits.
inline constexpr int continuation_bits = 6;
inline constexpr uint8_t continuation_mask = (1 << continuation_bits) - 1;
inline constexpr uint8_t continuation_tag = 0x80;

constexpr bool is_high_surrogate(char32_t unit) { return (unit & ~surrogate_mask) == first_high_surrogate; }
constexpr bool is_low_surrogate(char32_t unit) { return (unit & ~surrogate_mask) == first_low_surrogate; }
constexpr bool is_surrogate(char32_t unit) { return is_high_surrogate(unit) || is_low_surrogate(unit); }

constexpr uint32_t utf8_length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  return code_point < first_paired_code_point ? 3 : 4;
}

/// Steps over one character. Half a pair gives the replacement character; after a high half one more unit is read.
constexpr char32_t take_utf16_character(const char16_t*& text) {
  const char32_t unit = *text++;
  if (is_high_surrogate(unit) && is_low_surrogate(*text)) {
    return first_paired_code_point + ((unit & surrogate_mask) << surrogate_bits) + (*text++ & surrogate_mask);
  }
  return is_surrogate(unit) ? replacement_character : unit;
}
