#pragma once

#include "uefi/loaded_image.h"

struct kernel_placement {
  uint32_t image_address;  ///< Where the kernel is decompressed and entered.
  uint32_t image_size;     ///< Pages held for it apart from the reservation: none.
  uint32_t reserve_addr;
  uint32_t reserve_size;
};

/// Reserves 32 MiB of low memory for the kernel and the page table below it. After a failure nothing is held.
EFI_STATUS place_kernel_image(kernel_placement& placement, const EFI_LOADED_IMAGE_PROTOCOL& image, EFI_HANDLE handle);

/// Copies the image at `*address` into new pages, at `preferred` if it can, and stores where. The old pages stay.
EFI_STATUS relocate_kernel_image(uint32_t* address, uint32_t image_size, uint32_t allocation_size, uint32_t preferred,
                                 uint32_t alignment, uint32_t minimum);
