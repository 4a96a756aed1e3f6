// The virtual addresses at which the kernel will map the firmware's runtime regions.
#pragma once

#include "kernel_tables.h"
#include "uefi/memory.h"

/// A pool block for the list that SetVirtualAddressMap takes, and what the firmware said when it was sized.
struct runtime_map_buffer {
  EFI_MEMORY_DESCRIPTOR* entries;
  uint32_t capacity_bytes;
  uint32_t descriptor_size;
  uint32_t descriptor_version;
};

/// Takes room for the whole of the present memory map, since nothing may be allocated once the final one is read.
EFI_STATUS allocate_runtime_map_buffer(runtime_map_buffer& buffer);

/// Sets VirtualStart in the map's runtime regions and copies them to the list. Under `opt_novamap` each keeps its
/// physical address and the list is left alone. False when the list cannot take them. Calls no firmware.
[[nodiscard]] bool assign_runtime_virtual_addresses(boot_memory_map& map, const runtime_map_buffer& list,
                                                    uint32_t& count);

/// For after the exit. If the firmware refuses, the map is marked so that the kernel will not call into it.
void install_runtime_map(boot_memory_map& map, const runtime_map_buffer& list, uint32_t count);
