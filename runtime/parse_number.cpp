#include "runtime/parse_number.h"

#include "runtime/char_class.h"

namespace {

char to_lower(char letter) { return static_cast<char>(letter | ('a' - 'A')); }

bool has_hex_prefix(const char* text) { return text[0] == '0' && to_lower(text[1]) == 'x'; }

uint32_t base_of(const char* text) {
  if (has_hex_prefix(text) && is_hex_digit(text[2])) return 16;
  return text[0] == '0' ? 8 : 10;
}

uint32_t digit_value(char digit) { return is_digit(digit) ? digit - '0' : to_lower(digit) - 'a' + 10; }

}  // namespace

uint64_t parse_u64(const char* text, const char** end, uint32_t base) {
  if (base == detect_base) base = base_of(text);
  const char* const digits = base == 16 && has_hex_prefix(text) ? text + 2 : text;

  uint64_t value = 0;
  const char* cursor = digits;
  for (; is_hex_digit(*cursor) && digit_value(*cursor) < base; ++cursor) value = value * base + digit_value(*cursor);

  if (end != nullptr) *end = cursor == digits ? text : cursor;
  return value;
}
