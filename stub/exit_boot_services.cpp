#include "stub/exit_boot_services.h"

#include "stub/device_tree.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "stub/options.h"
#include "stub/services/pci.h"

namespace {

/// After its first attempt the firmware may be half shut down, so nothing is allocated or freed here.
EFI_STATUS retry_exit(EFI_HANDLE image_handle, boot_memory_map& map, handover_context& context,
                      final_map_callback callback) {
  if (const auto status = read_memory_map(map); failed(status)) return status;
  if (const auto status = callback(map, context); failed(status)) return status;
  return boot_services().ExitBootServices(image_handle, map.current_map_key);
}

}  // namespace

EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, handover_context& context, final_map_callback callback) {
  if (opt_disable_early_pci_dma) quiesce_pci_bridges();

  boot_memory_map* map = nullptr;
  if (const auto status = get_boot_memory_map(map, /*install=*/true); failed(status)) return status;

  // The key goes stale with any allocation, so nothing may allocate between here and the exit.
  if (const auto status = callback(*map, context); failed(status)) {
    remove_and_free_table(boot_memory_map_guid, map);
    return status;
  }

  // The firmware's own timers can still change the map. The first attempt stops them, so one more is enough.
  const EFI_STATUS status = boot_services().ExitBootServices(image_handle, map->current_map_key);
  return status == EFI_INVALID_PARAMETER ? retry_exit(image_handle, *map, context, callback) : status;
}

EFI_STATUS write_memory_map_properties(boot_memory_map& map, handover_context& context) {
  context.final_map = &map;
  const bool written = assign_runtime_virtual_addresses(map, context.runtime_map, context.runtime_count) &&
                       point_tree_at_memory_map(context.device_tree, map);
  return written ? EFI_SUCCESS : EFI_LOAD_ERROR;
}
