#include "stub/device_tree.h"

#include <libfdt.h>

#include "runtime/address.h"
#include "runtime/tree_safety.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/memory.h"

namespace {

constexpr int root_node = 0;

/// fdt_setprop, which adds or resizes a property, or fdt_setprop_inplace, which does neither.
using property_writer = int (*)(void* tree, int node, const char* name, const void* value, int length);

struct memory_map_properties {
  uint64_t start;
  uint32_t size;
  uint32_t descriptor_size;
  uint32_t descriptor_version;
};

bool write_u32(property_writer write, void* tree, int node, const char* name, uint32_t value) {
  const fdt32_t cell = cpu_to_fdt32(value);
  return write(tree, node, name, &cell, sizeof cell) == 0;
}

bool write_u64(property_writer write, void* tree, int node, const char* name, uint64_t value) {
  const fdt64_t cells = cpu_to_fdt64(value);
  return write(tree, node, name, &cells, sizeof cells) == 0;
}

bool write_properties(property_writer write, void* tree, int chosen, const memory_map_properties& map) {
  return write_u64(write, tree, chosen, "kovra,uefi-mmap-start", map.start) &&
         write_u32(write, tree, chosen, "kovra,uefi-mmap-size", map.size) &&
         write_u32(write, tree, chosen, "kovra,uefi-mmap-desc-size", map.descriptor_size) &&
         write_u32(write, tree, chosen, "kovra,uefi-mmap-desc-ver", map.descriptor_version);
}

bool copy_tree(source_tree source, std::span<uint8_t> buffer) {
  if (fdt_check_header(source.start) != 0) {
    print_message(LEVEL_ERROR "ERROR: Device Tree header not valid!\n");
    return false;
  }
  if (source.size != 0 && source.size < fdt_totalsize(source.start)) {
    print_message(LEVEL_ERROR "ERROR: Truncated device tree! foo!\n");
    return false;
  }
  return has_walkable_structure(source.start) && has_walkable_reservations(source.start) &&
         fdt_open_into(source.start, buffer.data(), static_cast<int>(buffer.size())) == 0;
}

bool create_empty_tree(std::span<uint8_t> buffer) {
  void* const tree = buffer.data();
  if (fdt_create_empty_tree(tree, static_cast<int>(buffer.size())) != 0) return false;

  // The firmware's addresses and sizes have 64 bits.
  const int root = fdt_path_offset(tree, "/");
  write_u32(fdt_setprop, tree, root, "#address-cells", 2);
  write_u32(fdt_setprop, tree, root, "#size-cells", 2);
  return true;
}

/// Under UEFI the memory map alone says what is reserved.
void remove_reservations(void* tree) {
  for (int index = fdt_num_mem_rsv(tree) - 1; index >= 0; --index) fdt_del_mem_rsv(tree, index);
}

bool write_chosen_node(void* tree, const char* command_line) {
  int chosen = fdt_subnode_offset(tree, root_node, "chosen");
  if (chosen < 0) chosen = fdt_add_subnode(tree, root_node, "chosen");
  if (chosen < 0) return false;

  // An empty line leaves the tree's own in force.
  if (command_line != nullptr && *command_line != '\0' &&
      fdt_setprop(tree, chosen, "bootargs", command_line, static_cast<int>(strlen(command_line) + 1)) != 0) {
    return false;
  }

  // The map is not final until the exit, and by then the tree can no longer grow.
  constexpr memory_map_properties placeholders = {UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
  return write_u64(fdt_setprop, tree, chosen, "kovra,uefi-system-table", address_of(firmware_system_table)) &&
         write_properties(fdt_setprop, tree, chosen, placeholders);
}

}  // namespace

const void* find_firmware_device_tree(uint32_t& size) {
  const void* const tree = find_config_table(EFI_DTB_TABLE_GUID);
  if (tree == nullptr) return nullptr;
  if (fdt_check_header(tree) != 0) {
    print_message(LEVEL_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
    return nullptr;
  }
  size = fdt_totalsize(tree);
  return tree;
}

bool build_device_tree(source_tree source, std::span<uint8_t> buffer, const char* command_line) {
  const bool opened = source.start != nullptr ? copy_tree(source, buffer) : create_empty_tree(buffer);
  if (!opened) return false;
  remove_reservations(buffer.data());
  if (!write_chosen_node(buffer.data(), command_line)) return false;
  fdt_pack(buffer.data());
  return true;
}

bool point_tree_at_memory_map(void* tree, boot_memory_map& map) {
  const int chosen = fdt_path_offset(tree, "/chosen");
  return chosen >= 0 && write_properties(fdt_setprop_inplace, tree, chosen,
                                         {address_of(descriptors_of(map)), map.map_bytes, map.descriptor_size,
                                          map.descriptor_version});
}

uint32_t device_tree_size(const void* tree) { return fdt_totalsize(tree); }
