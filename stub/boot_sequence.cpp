#include "stub/boot_sequence.h"

#include "runtime/address.h"
#include "stub/console.h"
#include "stub/entry_state.h"
#include "stub/firmware.h"
#include "stub/hand_over.h"
#include "stub/initrd.h"
#include "stub/memory.h"
#include "stub/options.h"

namespace {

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
  ignore_status(obtain_initrd(&image, no_address_limit, initrd_limit(image_address), nullptr));
  if (!firmware_takes_virtual_map()) opt_novamap = true;
  install_memory_reserve_table();

  return hand_over_to_kernel(image_handle, image, image_address, command_line);
}
