#pragma once

#include "uefi/loaded_image.h"

/// Prepares the kernel's configuration tables and hands over to it. Returns only after a failure.
EFI_STATUS run_boot_sequence(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image, uint32_t image_address,
                             const char* command_line);
