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

inline constexpr uint8_t framebuffer_kind_uefi = 0x70;
inline constexpr uint32_t framebuffer_flag_always = 1 << 0;
inline constexpr uint32_t framebuffer_flag_base_high = 1 << 1;

constexpr EFI_GUID framebuffer_info_guid = make_guid("e03fc20a-85dc-406e-b90e-4ab502371d95");

/// The boot display. What is not named stays 0.
struct [[gnu::packed]] framebuffer_info {
  uint8_t unused_0[15];
  uint8_t display_kind;
  uint8_t unused_16[2];
  uint16_t width;
  uint16_t height;
  uint16_t bits_per_pixel;
  uint32_t base_low;
  uint32_t frame_bytes;
  uint8_t unused_32[4];
  uint16_t line_bytes;
  uint8_t red_size;
  uint8_t red_position;
  uint8_t green_size;
  uint8_t green_position;
  uint8_t blue_size;
  uint8_t blue_position;
  uint8_t reserved_size;
  uint8_t reserved_position;
  uint8_t unused_46[4];
  uint16_t fixed_one;
  uint8_t unused_52[2];
  uint32_t flags;
  uint32_t base_high;
  uint8_t unused_62[2];
};
ASSERT_OFFSET(framebuffer_info, width, 18);
ASSERT_OFFSET(framebuffer_info, base_low, 24);
ASSERT_OFFSET(framebuffer_info, line_bytes, 36);
ASSERT_OFFSET(framebuffer_info, fixed_one, 50);
ASSERT_OFFSET(framebuffer_info, base_high, 58);
static_assert(sizeof(framebuffer_info) == 64);

/// Also the vendor of the "RandomSeed" variable.
constexpr EFI_GUID random_seed_table_guid = make_guid("1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b");

/// A seed for the kernel's random numbers.
struct random_seed_table {
  uint32_t seed_size;
  uint8_t seed_bytes[];
};
ASSERT_OFFSET(random_seed_table, seed_bytes, 4);
static_assert(sizeof(random_seed_table) == 4);

constexpr EFI_GUID tpm_event_log_table_guid = make_guid("b7799cb0-eca2-4943-9667-1fae07b747fa");

/// A copy of the firmware's TPM event log.
struct tpm_event_log_table {
  uint32_t log_size;
  uint32_t final_events_bytes;  ///< How much of the firmware's final-events table this copy already holds.
  uint8_t log_format;
  uint8_t log_bytes[];
};
ASSERT_OFFSET(tpm_event_log_table, log_bytes, 9);
static_assert(sizeof(tpm_event_log_table) == 12);
