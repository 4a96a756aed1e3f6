#include "stub/boot_sequence.h"

#include "runtime/address.h"
#include "stub/console.h"
#include "stub/entry_state.h"
#include "stub/firmware.h"
#include "stub/hand_over.h"
#include "stub/initrd.h"
#include "stub/memory.h"
#include "stub/options.h"
#include "stub/services/graphics.h"
#include "stub/services/random_seed.h"
#include "stub/services/tpm_event_log.h"
#include "uefi/graphics.h"

namespace {

/// The installed record, or null when there is no display to describe.
framebuffer_info* set_up_graphics() {
  UINTN handles_size = 0;
  if (locate_handles(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size, nullptr) != EFI_BUFFER_TOO_SMALL) return nullptr;

  framebuffer_info* const record = install_framebuffer_info();
  if (record == nullptr || succeeded(select_graphics_mode(*record, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size))) {
    return record;
  }
  remove_framebuffer_info(record);
  return nullptr;
}

/// The RAM disk has to lie within the memory that the kernel maps from the start.
uint32_t initrd_limit(uint32_t image_address) {
  return saturate_to_u32(uint64_t{align_down(image_address, 4 * MiB)} + 512 * MiB);
}

bool firmware_takes_virtual_map() {
  const auto* const properties = static_cast<EFI_RT_PROPERTIES_TABLE*>(find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
  return properties == nullptr ||
         (properties->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) != 0;
}

void install_memory_reserve_table() {
  memory_reserve_table* table = nullptr;
  if (failed(allocate_pool(EfiLoaderData, sizeof *table, table))) {
    print_message(LEVEL_ERROR "ERROR: Failed to allocate memreserve entry!\n");
    return;
  }
  *table = {};
  if (failed(install_table_or_free(memory_reserve_table_guid, table))) {
    print_message(LEVEL_ERROR "ERROR: Failed to install memreserve config table!\n");
  }
}

}  // namespace

EFI_STATUS run_boot_sequence(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image, uint32_t image_address,
                             const char* command_line) {
  if (const auto status = record_entry_state(); failed(status)) return status;

  // The kernel can boot without any of these.
  framebuffer_info* const screen = set_up_graphics();
  install_tpm_event_log_table();
  ignore_status(obtain_initrd(&image, no_address_limit, initrd_limit(image_address), nullptr));
  ignore_status(install_random_seed_table());
  if (!firmware_takes_virtual_map()) opt_novamap = true;
  install_memory_reserve_table();

  const EFI_STATUS status = hand_over_to_kernel(image_handle, image, image_address, command_line);
  remove_framebuffer_info(screen);
  return status;
}
