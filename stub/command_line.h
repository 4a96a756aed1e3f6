#pragma once

#include <string_view>

#include "uefi/loaded_image.h"

/// Measures the load options into the TPM and returns them, up to a NUL or a line feed, as UTF-8 in a new pool block,
/// whose size goes to `size`; null when there is no memory. A line that is too long is cut at a blank.
char* build_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size);

/// The place to amend firmware's load options before they are searched for files. No firmware needs it.
void load_options_hook(const char16_t** options, uint32_t* size);

/// The whole units of load options whose size is in bytes.
inline std::u16string_view load_option_units(const char16_t* options, uint32_t size) {
  return {options, options == nullptr ? 0 : size / sizeof(char16_t)};
}
