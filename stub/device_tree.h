// The device tree that the kernel receives, and the properties under /chosen that lead it to the firmware.
#pragma once

#include <span>

#include "kernel_tables.h"

/// A tree to start from, or none.
struct source_tree {
  const void* start = nullptr;
  uint32_t size = 0;
};

/// The tree that the firmware offers, and its size; null when it offers none that is valid.
const void* find_firmware_device_tree(uint32_t& size);

/// Builds the packed tree in `buffer`, with no memory reservations and with placeholders for the memory map.
[[nodiscard]] bool build_device_tree(source_tree source, std::span<uint8_t> buffer, const char* command_line);

/// Overwrites the placeholders. Calls no firmware.
[[nodiscard]] bool point_tree_at_memory_map(void* tree, boot_memory_map& map);

uint32_t device_tree_size(const void* tree);
