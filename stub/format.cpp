#include "stub/format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "runtime/char_class.h"
#include "stub/unicode.h"

namespace {

struct output {
  std::span<char> buffer;
  uint32_t position = 0;  ///< Counts every byte, stored or not.
};

/// A va_list may be an array, and can be passed by reference only inside a record.
struct argument_list {
  va_list values;
};

enum class length_modifier : uint8_t { none, hh, h, l, ll };

/// Everything between the '%' and the conversion character.
struct field_style {
  bool left_justify = false;
  bool plus_sign = false;
  bool space_sign = false;
  bool alternate_form = false;
  bool zero_padding = false;
  length_modifier modifier = length_modifier::none;
  uint32_t width = 0;
  int32_t precision = -1;  ///< Absent when negative.
};

/// Room for 64 bits in octal.
using digit_scratch = std::array<char, 22>;

void put(output& out, char byte) {
  if (out.position < out.buffer.size()) out.buffer[out.position] = byte;
  ++out.position;
}

void put(output& out, std::string_view text) {
  for (const char byte : text) put(out, byte);
}

/// Fills the columns by which `used` falls short of `wanted`.
void pad(output& out, char filler, uint32_t used, uint32_t wanted) {
  for (; used < wanted; ++used) put(out, filler);
}

template <typename Writer>
void put_justified(output& out, const field_style& style, uint32_t length, Writer write_content) {
  if (!style.left_justify) pad(out, ' ', length, style.width);
  write_content();
  if (style.left_justify) pad(out, ' ', length, style.width);
}

int32_t read_field_number(const char*& cursor, argument_list& arguments) {
  if (*cursor == '*') {
    ++cursor;
    return va_arg(arguments.values, int);
  }
  uint32_t value = 0;
  for (; is_digit(*cursor); ++cursor) value = value * 10 + (*cursor - '0');
  return static_cast<int32_t>(value);
}

bool take_flag(field_style& style, char character) {
  switch (character) {
    case '-':
      style.left_justify = true;
      return true;
    case '+':
      style.plus_sign = true;
      return true;
    case ' ':
      style.space_sign = true;
      return true;
    case '#':
      style.alternate_form = true;
      return true;
    case '0':
      style.zero_padding = true;
      return true;
    default:
      return false;
  }
}

length_modifier read_length_modifier(const char*& cursor) {
  const char letter = *cursor;
  if (letter != 'h' && letter != 'l') return length_modifier::none;
  const bool doubled = *++cursor == letter;
  if (doubled) ++cursor;
  if (letter == 'h') return doubled ? length_modifier::hh : length_modifier::h;
  return doubled ? length_modifier::ll : length_modifier::l;
}

field_style read_field_style(const char*& cursor, argument_list& arguments) {
  field_style style;
  while (take_flag(style, *cursor)) ++cursor;

  const int32_t width = read_field_number(cursor, arguments);
  style.width = width < 0 ? -static_cast<uint32_t>(width) : width;
  if (width < 0) style.left_justify = true;

  if (*cursor == '.') style.precision = read_field_number(++cursor, arguments);
  if (style.left_justify || style.precision >= 0) style.zero_padding = false;

  style.modifier = read_length_modifier(cursor);
  return style;
}

void write_four_digits(char* end, uint32_t value) {
  for (int digit = 0; digit < 4; ++digit) {
    const uint32_t tenth = (value * 3277) >> 15;  // Exact below 10000.
    *--end = static_cast<char>('0' + (value - 10 * tenth));
    value = tenth;
  }
}

uint32_t write_low_four_digits(char* end, uint32_t value) {
  // A multiplication by 2^45 / 10000, rounded up, which is exact for 32 bits. Not every core can divide.
  const auto carry = static_cast<uint32_t>((uint64_t{value} * 0xd1b71759) >> 45);
  write_four_digits(end, value - 10000 * carry);
  return carry;
}

/// Long multiplication in base 10000, where 2^16 = 6'5536, 2^32 = 42'9496'7296 and 2^48 = 281'4749'7671'0656.
std::string_view decimal_digits(uint64_t value, char* end) {
  const auto part = [value](int index) -> uint32_t { return static_cast<uint16_t>(value >> 16 * index); };
  uint32_t carry = write_low_four_digits(end, part(0) + 5536 * part(1) + 7296 * part(2) + 656 * part(3));
  carry = write_low_four_digits(end - 4, 6 * part(1) + 9496 * part(2) + 7671 * part(3) + carry);
  carry = write_low_four_digits(end - 8, 42 * part(2) + 4749 * part(3) + carry);
  carry = write_low_four_digits(end - 12, 281 * part(3) + carry);
  write_four_digits(end - 16, carry);

  const char* first = end - 20;
  while (first != end && *first == '0') ++first;
  return {first, end};
}

/// The value 0 has no digits.
std::string_view digits_of(uint64_t value, char conversion, digit_scratch& scratch) {
  char* const end = scratch.data() + scratch.size();
  if (conversion == 'u') return decimal_digits(value, end);

  const int bits = conversion == 'o' ? 3 : 4;
  const char lower_case = conversion == 'x' ? 'a' - 'A' : 0;
  char* first = end;
  for (; value != 0; value >>= bits)
    *--first = static_cast<char>("0123456789ABCDEF"[value & ((1 << bits) - 1)] | lower_case);
  return {first, end};
}

/// `conversion` is one of u, o, x and X.
void put_number(output& out, const field_style& style, char conversion, uint64_t magnitude,
                std::string_view sign = {}) {
  digit_scratch scratch;
  const std::string_view digits = digits_of(magnitude, conversion, scratch);
  const auto digit_count = static_cast<uint32_t>(digits.size());
  uint32_t length = std::max<uint32_t>(digit_count, style.precision < 0 ? 1 : style.precision);

  std::string_view prefix = sign;
  if (style.alternate_form) {
    if (conversion == 'o' && length == digit_count) ++length;
    if (conversion == 'x' && length > 0) prefix = "0x";
    if (conversion == 'X' && length > 0) prefix = "0X";
  }
  const auto prefix_length = static_cast<uint32_t>(prefix.size());
  if (style.zero_padding && style.width > prefix_length + length) length = style.width - prefix_length;

  put_justified(out, style, prefix_length + length, [&] {
    put(out, prefix);
    pad(out, '0', digit_count, length);
    put(out, digits);
  });
}

uint64_t take_unsigned(argument_list& arguments, length_modifier modifier) {
  if (modifier == length_modifier::ll) return va_arg(arguments.values, uint64_t);
  const auto value = va_arg(arguments.values, uint32_t);
  if (modifier == length_modifier::hh) return static_cast<uint8_t>(value);
  return modifier == length_modifier::h ? static_cast<uint16_t>(value) : value;
}

int64_t take_signed(argument_list& arguments, length_modifier modifier) {
  const uint64_t bits = take_unsigned(arguments, modifier);
  if (modifier == length_modifier::ll) return static_cast<int64_t>(bits);
  if (modifier == length_modifier::hh) return static_cast<int8_t>(bits);
  return modifier == length_modifier::h ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
}

void put_signed(output& out, const field_style& style, int64_t value) {
  std::string_view sign;
  if (style.space_sign) sign = " ";
  if (style.plus_sign) sign = "+";
  if (value < 0) sign = "-";
  put_number(out, style, 'u', value < 0 ? -static_cast<uint64_t>(value) : value, sign);
}

void put_bytes(output& out, const field_style& style, std::string_view text) {
  put_justified(out, style, static_cast<uint32_t>(text.size()), [&] { put(out, text); });
}

/// The bytes of the whole characters that fit `limit`. Reads no unit that could not fit, so the text may end unmarked.
uint32_t measure_utf16(const char16_t* text, uint32_t limit) {
  uint32_t length = 0;
  while (length < limit && *text != u'\0') {
    if (limit - length < utf8_length(is_high_surrogate(*text) ? first_paired_code_point : *text)) break;
    length += utf8_length(take_utf16_character(text));
  }
  return length;
}

void put_utf8(output& out, char32_t code_point) {
  const uint32_t length = utf8_length(code_point);
  if (length == 1) return put(out, static_cast<char>(code_point));

  // Where the character and the final NUL do not both fit, the stored text ends before it.
  if (out.position + length >= out.buffer.size()) return pad(out, '\0', 0, length);

  uint32_t shift = continuation_bits * (length - 1);
  const uint32_t leading_ones = 0xff00 >> length;
  put(out, static_cast<char>(leading_ones | code_point >> shift));
  while (shift != 0) {
    shift -= continuation_bits;
    put(out, static_cast<char>(continuation_tag | (code_point >> shift & continuation_mask)));
  }
}

void put_utf16(output& out, const field_style& style, const char16_t* text, uint32_t limit) {
  const uint32_t length = measure_utf16(text, limit);
  put_justified(out, style, length, [&] {
    for (const uint32_t end = out.position + length; out.position != end;) put_utf8(out, take_utf16_character(text));
  });
}

void put_string(output& out, const field_style& style, const void* text) {
  const uint32_t limit = style.precision < 0 ? INT32_MAX : style.precision;
  if (text == nullptr) {
    constexpr std::string_view null = "(null)";
    return put_bytes(out, style, limit >= null.size() ? null : "");
  }
  if (style.modifier == length_modifier::l) return put_utf16(out, style, static_cast<const char16_t*>(text), limit);
  const auto* const bytes = static_cast<const char*>(text);
  put_bytes(out, style, {bytes, strnlen(bytes, limit)});
}

void put_character(output& out, const field_style& style, uint32_t value) {
  const char16_t unit[] = {static_cast<char16_t>(value), u'\0'};
  if (style.modifier == length_modifier::l) return put_utf16(out, style, unit, INT32_MAX);
  const auto byte = static_cast<char>(value);
  put_bytes(out, style, {&byte, 1});
}

/// False for a conversion that is not supported.
bool convert(output& out, field_style style, char conversion, argument_list& arguments) {
  switch (conversion) {
    case 'c':
      put_character(out, style, va_arg(arguments.values, uint32_t));
      return true;
    case 's':
      put_string(out, style, va_arg(arguments.values, const void*));
      return true;
    case 'd':
    case 'i':
      put_signed(out, style, take_signed(arguments, style.modifier));
      return true;
    case 'p':
      if (style.precision < 0) style.precision = 2 * sizeof(uint32_t);
      put_number(out, style, 'x', va_arg(arguments.values, uint32_t));
      return true;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      put_number(out, style, conversion, take_unsigned(arguments, style.modifier));
      return true;
    default:
      return false;
  }
}

void put_formatted(output& out, const char* cursor, argument_list& arguments) {
  for (; *cursor != '\0'; ++cursor) {
    if (*cursor != '%' || *++cursor == '%') {
      put(out, *cursor);
    } else if (const field_style style = read_field_style(cursor, arguments);
               !convert(out, style, *cursor, arguments)) {
      return;
    }
  }
}

}  // namespace

int32_t format_buffer_va(std::span<char> buffer, const char* format, va_list arguments) {
  output out = {buffer};
  argument_list list;
  va_copy(list.values, arguments);
  put_formatted(out, format, list);
  va_end(list.values);

  if (!buffer.empty()) buffer[std::min<size_t>(buffer.size() - 1, out.position)] = '\0';
  return static_cast<int32_t>(out.position);
}

int32_t format_buffer(std::span<char> buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = format_buffer_va(buffer, format, arguments);
  va_end(arguments);
  return length;
}
