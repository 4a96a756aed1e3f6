#include "stub/command_line.h"

#include "runtime/address.h"
#include "runtime/char_class.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/format.h"
#include "stub/options.h"
#include "stub/services/tpm_measure.h"
#include "stub/unicode.h"

namespace {

/// How many bytes of UTF-8 the command line will have.
uint32_t command_line_length(std::u16string_view options) {
  uint32_t length = 0;
  uint32_t last_cut = 0;
  bool in_quotes = false;

  const char16_t* const end = options.data() + options.size();
  for (const char16_t* cursor = options.data(); cursor != end && *cursor != u'\0' && *cursor != u'\n';) {
    // Its other half would lie beyond the options.
    if (is_high_surrogate(*cursor) && cursor + 1 == end) break;

    const char32_t character = take_utf16_character(cursor);
    const uint32_t bytes = utf8_length(character);
    if (character == '"') in_quotes = !in_quotes;
    if (!in_quotes && bytes == 1 && is_blank(static_cast<char>(character))) last_cut = length;

    length += bytes;
    if (length >= command_line_capacity) {
      print_message(LEVEL_ERROR "ERROR: Command line is too long: truncated to %d bytes\n", last_cut);
      return last_cut;
    }
  }
  return length;
}

}  // namespace

char* build_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size) {
  // All of them, since files are looked for beyond the end of the line too.
  if (image.LoadOptions != nullptr && image.LoadOptionsSize != 0) {
    ignore_status(measure_into_pcr(address_of(image.LoadOptions), image.LoadOptionsSize, MEASURE_LOAD_OPTIONS));
  }

  const uint32_t length = command_line_length(load_option_units(image.LoadOptions, image.LoadOptionsSize));
  char* line = nullptr;
  if (failed(allocate_pool(EfiLoaderData, length + 1, line))) return nullptr;

  format_buffer({line, length + 1}, "%.*ls", length, image.LoadOptions);
  size = static_cast<int32_t>(length + 1);
  return line;
}

void load_options_hook(const char16_t** /*options*/, uint32_t* /*size*/) {}
