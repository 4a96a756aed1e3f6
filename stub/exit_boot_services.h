#pragma once

#include "kernel_tables.h"
#include "stub/runtime_map.h"

/// What depends on the final memory map.
struct handover_context {
  boot_memory_map* final_map;
  runtime_map_buffer runtime_map;  ///< Not used under `opt_novamap`.
  uint32_t runtime_count;
  void* device_tree;
};

/// Must call no firmware service, and may be run twice.
using final_map_callback = EFI_STATUS (*)(boot_memory_map& map, handover_context& context);

/// Installs the final memory map, shows it to the callback and ends boot services: the point of no return.
EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, handover_context& context, final_map_callback callback);

/// The callback of a real boot: lays out the runtime regions and points the device tree at the map.
EFI_STATUS write_memory_map_properties(boot_memory_map& map, handover_context& context);
