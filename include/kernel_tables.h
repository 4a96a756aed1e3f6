// The UEFI configuration tables that the stub leaves for the kernel, each with the GUID that it is installed under.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID boot_memory_map_guid = make_guid("800f683f-d08b-423a-a293-965c3c6fe2b4");

/// A memory map. The descriptors follow, `descriptor_size` apart. Installed only as the final map.
struct boot_memory_map {
  uint32_t map_bytes;
  uint32_t descriptor_size;
  uint32_t descriptor_version;
  uint32_t current_map_key;
  uint32_t capacity_bytes;
  uint32_t reserved;
};
ASSERT_OFFSET(boot_memory_map, current_map_key, 12);
ASSERT_OFFSET(boot_memory_map, capacity_bytes, 16);
static_assert(sizeof(boot_memory_map) == 24);

constexpr EFI_GUID memory_reserve_table_guid = make_guid("888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2");

/// Installed empty, for the kernel to add to: no table can be installed once boot services have ended.
struct memory_reserve_table {
  uint64_t empty[2];
};
static_assert(sizeof(memory_reserve_table) == 16);

/// Names both the device path on which firmware may offer a RAM disk and the table that describes it.
constexpr EFI_GUID KOVRA_EFI_INITRD_MEDIA_GUID = make_guid("5568e427-68fc-4f3d-ac74-ca555231cc68");

/// Where the kernel finds its initial RAM disk.
struct initrd_table {
  uint32_t address;
  uint32_t size;
};
ASSERT_OFFSET(initrd_table, size, 4);
static_assert(sizeof(initrd_table) == 8);

struct processor_state {
  uint32_t cpsr;
  uint32_t control;  ///< HSCTLR in HYP mode, else SCTLR.
};
ASSERT_OFFSET(processor_state, control, 4);

constexpr EFI_GUID entry_state_table_guid = make_guid("ef79e4aa-3c3d-4989-b902-07a943e550d2");

/// How the firmware ran the processor.
struct entry_state_table {
  processor_state at_entry;
  processor_state after_exit;
};
ASSERT_OFFSET(entry_state_table, after_exit, 8);
static_assert(sizeof(entry_state_table) == 16);
