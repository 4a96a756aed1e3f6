#include "stub/placement.h"

#include <cstring>

#include "image_layout.h"
#include "runtime/address.h"
#include "stub/console.h"
#include "stub/machine.h"
#include "stub/memory.h"

namespace {

/// The kernel takes its base for the start of RAM, and maps itself in blocks of this size.
constexpr uint32_t base_granule = 2 * MiB;

/// Holds the reservation wherever in a granule it starts.
constexpr uint32_t block_size = UEFI_RESERVATION_SIZE + base_granule;

EFI_STATUS take_block(uint32_t& start) {
  // The decoder has no output limit: a larger kernel would run on over the firmware's memory.
  if (read_payload_size_word() > UEFI_KERNEL_SIZE_LIMIT) return EFI_OUT_OF_RESOURCES;
  return allocate_pages_lowest(block_size, EFI_PAGE_SIZE, start, 0);
}

/// The first pages above the base are not needed, so firmware that keeps a few at the start of RAM costs no granule.
uint32_t choose_kernel_base(uint32_t block_start) {
  if (block_start % base_granule <= UEFI_RESERVATION_OFFSET) return align_down(block_start, base_granule);

  const uint32_t kernel_base = align_up(block_start, base_granule);
  print_message(LEVEL_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", block_start, kernel_base);
  return kernel_base;
}

}  // namespace

EFI_STATUS place_kernel_image(kernel_placement& placement, const EFI_LOADED_IMAGE_PROTOCOL& /*image*/,
                              EFI_HANDLE /*handle*/) {
  uint32_t block_start = 0;
  if (const auto status = take_block(block_start); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
    return status;
  }

  const uint32_t kernel_base = choose_kernel_base(block_start);
  placement = {.image_address = kernel_base + KERNEL_OFFSET,
               .image_size = 0,
               .reserve_addr = kernel_base + UEFI_RESERVATION_OFFSET,
               .reserve_size = UEFI_RESERVATION_SIZE};

  const uint32_t reserve_end = placement.reserve_addr + placement.reserve_size;
  release_page_range(placement.reserve_addr - block_start, block_start);
  release_page_range(block_start + block_size - reserve_end, reserve_end);

  print_message(LEVEL_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n", placement.image_address,
                placement.reserve_addr);
  return EFI_SUCCESS;
}

EFI_STATUS relocate_kernel_image(uint32_t* address, uint32_t image_size, uint32_t allocation_size, uint32_t preferred,
                                 uint32_t alignment, uint32_t minimum) {
  if (address == nullptr || image_size == 0 || image_size > allocation_size) return EFI_INVALID_PARAMETER;

  uint32_t destination = preferred;
  EFI_STATUS status = allocate_pages_at(allocation_size, preferred);
  if (failed(status)) status = allocate_pages_lowest(allocation_size, alignment, destination, minimum);
  if (failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
    return status;
  }

  memcpy(pointer_to(destination), pointer_to(*address), image_size);
  *address = destination;
  return EFI_SUCCESS;
}
