#include "stub/console.h"

#include <array>
#include <bit>

#include "stub/firmware.h"
#include "stub/format.h"
#include "stub/unicode.h"

int32_t message_threshold = default_threshold;

namespace {

constexpr size_t message_capacity = 256;

/// A batch goes out once it is longer than this. By then one more character may have added two units.
constexpr size_t batch_length = 125;
constexpr size_t batch_capacity = 130;

constexpr int32_t no_level = -1;

struct message_level_prefix {
  int32_t level = no_level;
  size_t length = 0;
};

message_level_prefix read_level_prefix(const char* format) {
  constexpr char continuation = 'c';
  if (format[0] != '\001') return {};
  if (format[1] >= '0' && format[1] <= '7') return {format[1] - '0', 2};
  return {no_level, format[1] == continuation ? 2U : 0U};
}

/// Steps over a well-formed sequence, or else over one byte, which then stands for itself.
char32_t take_utf8_character(const char*& text) {
  const auto lead = static_cast<uint8_t>(*text++);
  const uint32_t length = std::countl_one(lead);
  if (length < 2 || length > 4) return lead;

  char32_t code_point = lead & (0x7f >> length);
  for (uint32_t i = 0; i < length - 1; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((byte & ~continuation_mask) != continuation_tag) return lead;
    code_point = code_point << continuation_bits | (byte & continuation_mask);
  }
  if (code_point > last_code_point || is_surrogate(code_point) || utf8_length(code_point) != length) return lead;

  text += length - 1;
  return code_point;
}

}  // namespace

EFI_STATUS write_console_utf16(const char16_t* text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* const console = firmware_system_table->ConOut;
  return console->OutputString(console, text);
}

void write_console_utf8(const char* text) {
  std::array<char16_t, batch_capacity> batch;
  size_t waiting = 0;
  const auto append = [&](char32_t unit) { batch[waiting++] = static_cast<char16_t>(unit); };

  while (*text != '\0') {
    const char32_t character = take_utf8_character(text);
    if (character == '\n') append('\r');
    if (character < first_paired_code_point) {
      append(character);
    } else {
      append(first_high_surrogate + ((character - first_paired_code_point) >> surrogate_bits));
      append(first_low_surrogate + (character & surrogate_mask));
    }

    if (waiting > batch_length || *text == '\0') {
      append('\0');
      ignore_status(write_console_utf16(batch.data()));
      waiting = 0;
    }
  }
}

int32_t print_message(const char* format, ...) {
  const message_level_prefix prefix = read_level_prefix(format);
  if (prefix.level >= message_threshold) return 0;
  if (prefix.level != no_level) write_console_utf8("EFI stub: ");

  std::array<char, message_capacity> text;
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = format_buffer_va(text, format + prefix.length, arguments);
  va_end(arguments);

  write_console_utf8(text.data());
  if (static_cast<uint32_t>(length) < text.size()) return length;
  write_console_utf8("[Message truncated]\n");
  return -1;
}
