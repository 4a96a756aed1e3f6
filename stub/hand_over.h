#pragma once

#include "uefi/loaded_image.h"

/// Builds the kernel's device tree, ends boot services and continues on the boot path.
/// Returns only after a failure, which it has reported, and holds none of its own memory then.
EFI_STATUS hand_over_to_kernel(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image, uint32_t image_address,
                               const char* command_line);
