#pragma once

#include "kernel_tables.h"
#include "uefi/loaded_image.h"

/// Loads the initial RAM disk that the firmware offers, or else the "initrd=" files, and installs its table.
/// Finding none is no failure; after a failure nothing is held. `image` and `table` may be null.
EFI_STATUS obtain_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit, uint32_t hard_limit,
                         initrd_table** table);
