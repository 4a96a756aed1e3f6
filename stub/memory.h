// Pages, memory maps and configuration tables. All pages are loader data, and nothing here prints.
#pragma once

#include "kernel_tables.h"
#include "uefi/memory.h"

inline constexpr uint32_t no_address_limit = UINT32_MAX;

constexpr uint32_t pages_for(uint32_t size) { return size / EFI_PAGE_SIZE + (size % EFI_PAGE_SIZE != 0 ? 1 : 0); }

inline EFI_MEMORY_DESCRIPTOR* descriptors_of(boot_memory_map& map) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(&map + 1);
}

inline uint32_t descriptor_count(const boot_memory_map& map) { return map.map_bytes / map.descriptor_size; }

inline EFI_MEMORY_DESCRIPTOR& descriptor_at(EFI_MEMORY_DESCRIPTOR* first, uint32_t descriptor_size, uint32_t index) {
  return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(reinterpret_cast<uint8_t*>(first) + index * descriptor_size);
}

inline EFI_MEMORY_DESCRIPTOR& descriptor_at(boot_memory_map& map, uint32_t index) {
  return descriptor_at(descriptors_of(map), map.descriptor_size, index);
}

/// Asks how large the memory map is now. Fills in the header's first four fields.
EFI_STATUS probe_memory_map(boot_memory_map& header);

/// Fetches the map into a record that exists already, allocating nothing.
EFI_STATUS read_memory_map(boot_memory_map& map);

/// Fetches the map into a new pool block: the caller's to free, or, with `install`, the kernel's configuration table.
EFI_STATUS get_boot_memory_map(boot_memory_map*& map, bool install);

/// Takes pages anywhere that end at or below `maximum`. Like the next, writes `address` only on success.
EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t maximum);

/// Takes pages from the first free region, in the map's order, that has room for them at or above `minimum`.
EFI_STATUS allocate_pages_lowest(uint32_t size, uint32_t alignment, uint32_t& address, uint32_t minimum);

EFI_STATUS allocate_pages_at(uint32_t size, uint32_t address);

/// A size of 0 does nothing.
void release_page_range(uint32_t size, uint32_t address);

/// Null when there is none.
void* find_config_table(const EFI_GUID& guid);
