#pragma once

#include <string_view>

#include "uefi/loaded_image.h"

/// Loads, back to back, the file named after each `option` (such as "initrd=") in the load options. The pages end at
/// or below `soft_limit` if memory allows, else at or below `hard_limit`, and are the caller's.
/// Returns EFI_NOT_READY, with 0 and 0, when that makes no bytes. After any other failure nothing is held or written.
EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option, uint32_t soft_limit,
                             uint32_t hard_limit, uint32_t* address, uint32_t* size);
