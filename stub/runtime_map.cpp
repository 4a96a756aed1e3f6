/*
 * Lays out virtual addresses for the firmware's runtime regions, hands them over and records the
 * outcome in the memory map. The buffer must be allocated while boot services still run.
 * Assignment then walks the final map and fills the buffer, and installation passes the first
 * `count` entries to the firmware. Both later steps write VirtualStart in the map itself, which is
 * where a refusal is recorded.
 */
#include "stub/runtime_map.h"

#include <cstring>

#include "runtime/address.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "stub/options.h"

namespace {

constexpr uint64_t first_virtual_address = 512 * MiB;
constexpr uint64_t no_virtual_address = UINT64_MAX;

/// A region keeps its offset within the largest page that a kernel might use.
constexpr uint32_t page_granule = 64 * KiB;

/// And one that can be mapped with whole blocks is placed so that it is.
constexpr uint32_t block_granule = 2 * MiB;

bool is_runtime_region(const EFI_MEMORY_DESCRIPTOR& region) { return (region.Attribute & EFI_MEMORY_RUNTIME) != 0; }

// Example from a cursor of 0x20000000: three pages at 0x7fe01000 have offset 0x1000, so they get
// 0x20001000 and the cursor moves to 0x20004000. A 2 MiB region at 0x80000000 then starts at the
// next block, 0x20200000.
uint64_t take_virtual_range(const EFI_MEMORY_DESCRIPTOR& region, uint64_t& cursor) {
  const uint64_t offset = region.PhysicalStart % page_granule;
  const uint64_t size = region.NumberOfPages * EFI_PAGE_SIZE + offset;
  const bool fills_blocks = region.PhysicalStart % block_granule == 0 && size >= block_granule;

  const uint64_t start = align_up(cursor, fills_blocks ? block_granule : page_granule);
  cursor = start + size;
  return start + offset;
}

}  // namespace

EFI_STATUS allocate_runtime_map_buffer(runtime_map_buffer& buffer) {
  boot_memory_map probe = {};
  if (const auto status = probe_memory_map(probe); failed(status)) return status;
  buffer = {nullptr, probe.map_bytes, probe.descriptor_size, probe.descriptor_version};
  return allocate_pool(EfiLoaderData, buffer.capacity_bytes, buffer.entries);
}

bool assign_runtime_virtual_addresses(boot_memory_map& map, const runtime_map_buffer& list, uint32_t& count) {
  count = 0;
  if (!opt_novamap && map.descriptor_size != list.descriptor_size) return false;

  uint64_t cursor = first_virtual_address;
  for (uint32_t index = 0; index < descriptor_count(map); ++index) {
    EFI_MEMORY_DESCRIPTOR& region = descriptor_at(map, index);
    if (!is_runtime_region(region)) continue;
    region.VirtualStart = region.PhysicalStart;
    if (opt_novamap) continue;

    // Checked before the copy, since the map may have gained runtime regions after the buffer was
    // sized.
    if ((count + 1) * list.descriptor_size > list.capacity_bytes) return false;
    region.VirtualStart = take_virtual_range(region, cursor);
    // The firmware's descriptor size is both stride and copy length, as it may exceed the size of
    // the struct.
    memcpy(&descriptor_at(list.entries, list.descriptor_size, count++), &region, list.descriptor_size);
  }
  return true;
}

void install_runtime_map(boot_memory_map& map, const runtime_map_buffer& list, uint32_t count) {
  if (succeeded(runtime_services().SetVirtualAddressMap(count * list.descriptor_size, list.descriptor_size,
                                                        list.descriptor_version, list.entries))) {
    return;
  }
  for (uint32_t index = 0; index < descriptor_count(map); ++index) {
    EFI_MEMORY_DESCRIPTOR& region = descriptor_at(map, index);
    if (is_runtime_region(region)) region.VirtualStart = no_virtual_address;
  }
}
