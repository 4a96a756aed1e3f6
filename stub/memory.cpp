#include "stub/memory.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "runtime/address.h"
#include "stub/firmware.h"

namespace {

/// The map may grow between its probe and its read, not least by the allocation that is to hold it.
constexpr uint32_t spare_descriptors = 8;

/// Anything larger, rounded up to pages, no longer fits 32 bits.
constexpr uint32_t largest_allocation = align_down(UINT32_MAX, EFI_PAGE_SIZE);

EFI_STATUS call_get_memory_map(boot_memory_map& map, uint32_t room, EFI_MEMORY_DESCRIPTOR* descriptors) {
  map.map_bytes = room;
  return boot_services().GetMemoryMap(&map.map_bytes, descriptors, &map.current_map_key, &map.descriptor_size,
                                      &map.descriptor_version);
}

bool has_walkable_descriptors(const boot_memory_map& map) {
  return map.descriptor_size >= sizeof(EFI_MEMORY_DESCRIPTOR);
}

/// Where the part of a region ends that a 32-bit address can reach.
uint64_t reachable_end(const EFI_MEMORY_DESCRIPTOR& region) {
  const uint64_t pages = std::min(region.NumberOfPages, address_space_size / EFI_PAGE_SIZE);
  return std::min(region.PhysicalStart + pages * EFI_PAGE_SIZE, address_space_size);
}

EFI_STATUS allocate_first_fit(boot_memory_map& map, uint32_t size, uint32_t alignment, uint32_t& address,
                              uint32_t minimum) {
  const uint32_t count = descriptor_count(map);
  for (uint32_t index = 0; index < count; ++index) {
    const EFI_MEMORY_DESCRIPTOR& region = descriptor_at(map, index);
    if (region.Type != EfiConventionalMemory || region.PhysicalStart >= address_space_size) continue;

    const uint64_t start = align_up(std::max<uint64_t>(region.PhysicalStart, minimum), alignment);
    if (start >= address_space_size || start + align_up(size, EFI_PAGE_SIZE) > reachable_end(region)) continue;

    if (succeeded(allocate_pages_at(size, static_cast<uint32_t>(start)))) {
      address = static_cast<uint32_t>(start);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS probe_memory_map(boot_memory_map& header) {
  const bool answered = call_get_memory_map(header, 0, nullptr) == EFI_BUFFER_TOO_SMALL;
  return answered && has_walkable_descriptors(header) ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

EFI_STATUS read_memory_map(boot_memory_map& map) {
  if (const auto status = call_get_memory_map(map, map.capacity_bytes, descriptors_of(map)); failed(status))
    return status;
  return has_walkable_descriptors(map) ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

EFI_STATUS get_boot_memory_map(boot_memory_map*& map, bool install) {
  boot_memory_map probe = {};
  if (const auto status = probe_memory_map(probe); failed(status)) return status;
  const uint32_t capacity = probe.map_bytes + spare_descriptors * probe.descriptor_size;

  boot_memory_map* record = nullptr;
  const EFI_MEMORY_TYPE type = install ? EfiACPIReclaimMemory : EfiLoaderData;
  if (const auto status = allocate_pool(type, sizeof(boot_memory_map) + capacity, record); failed(status))
    return status;

  // Installing may allocate, so it has to come before the read.
  if (install) {
    if (const auto status = install_table_or_free(boot_memory_map_guid, record); failed(status)) return status;
  }

  record->capacity_bytes = capacity;
  const EFI_STATUS status = read_memory_map(*record);
  if (succeeded(status)) {
    map = record;
  } else if (install) {
    remove_and_free_table(boot_memory_map_guid, record);
  } else {
    free_pool(record);
  }
  return status;
}

EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t maximum) {
  if (size > largest_allocation || maximum < EFI_PAGE_SIZE - 1) return EFI_OUT_OF_RESOURCES;

  EFI_PHYSICAL_ADDRESS memory = align_down(uint64_t{maximum} + 1, EFI_PAGE_SIZE) - 1;
  const EFI_STATUS status = boot_services().AllocatePages(AllocateMaxAddress, EfiLoaderData, pages_for(size), &memory);
  if (succeeded(status)) address = static_cast<uint32_t>(memory);
  return status;
}

EFI_STATUS allocate_pages_lowest(uint32_t size, uint32_t alignment, uint32_t& address, uint32_t minimum) {
  if (size > largest_allocation) return EFI_OUT_OF_RESOURCES;

  boot_memory_map* map = nullptr;
  if (const auto status = get_boot_memory_map(map, /*install=*/false); failed(status)) return status;
  const EFI_STATUS status = allocate_first_fit(*map, size, std::max(alignment, EFI_PAGE_SIZE), address, minimum);
  free_pool(map);
  return status;
}

EFI_STATUS allocate_pages_at(uint32_t size, uint32_t address) {
  if (size > largest_allocation) return EFI_OUT_OF_RESOURCES;

  EFI_PHYSICAL_ADDRESS memory = address;
  return boot_services().AllocatePages(AllocateAddress, EfiLoaderData, pages_for(size), &memory);
}

void release_page_range(uint32_t size, uint32_t address) {
  if (size != 0) ignore_status(boot_services().FreePages(address, pages_for(size)));
}

void* find_config_table(const EFI_GUID& guid) {
  const std::span entries(firmware_system_table->ConfigurationTable, firmware_system_table->NumberOfTableEntries);
  for (const EFI_CONFIGURATION_TABLE& entry : entries) {
    if (memcmp(&entry.VendorGuid, &guid, sizeof guid) == 0) return entry.VendorTable;
  }
  return nullptr;
}
