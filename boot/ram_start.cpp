#include "boot/ram_start.h"

#include <libfdt.h>

#include <algorithm>
#include <optional>
#include <span>

#include "runtime/address.h"
#include "runtime/tree_safety.h"

namespace {

/// The kernel maps itself in blocks of this size.
constexpr uint32_t ram_alignment = 2 * MiB;

using cell_list = std::span<const fdt32_t>;

/// How many cells the address and the size of a region take.
struct entry_format {
  uint32_t address_cells;
  uint32_t size_cells;
};

struct region {
  uint32_t base;
  uint64_t end;
};

/// What the memory nodes have shown so far.
struct ram_search {
  uint32_t guess;
  bool has_usable_range = false;
  region usable_range = {};
  bool guess_is_in_ram = false;
  uint32_t lowest_start = UINT32_MAX;
};

/// The whole cells of a property; nothing when it is absent.
std::optional<cell_list> find_cells(const void* tree, int node, const char* name) {
  int length = 0;
  const auto* cells = static_cast<const fdt32_t*>(fdt_getprop(tree, node, name, &length));
  if (cells == nullptr) return std::nullopt;
  return cell_list(cells, length / sizeof(fdt32_t));
}

cell_list find_cells_at_path(const void* tree, const char* path, const char* name) {
  const int node = fdt_path_offset(tree, path);
  return node < 0 ? cell_list() : find_cells(tree, node, name).value_or(cell_list());
}

uint64_t read_cells_u64(cell_list cells) {
  uint64_t value = 0;
  for (const fdt32_t& cell : cells) value = value << 32 | fdt32_ld(&cell);
  return value;
}

uint32_t read_root_cell_count(const void* tree, const char* name) {
  const cell_list cells = find_cells_at_path(tree, "/", name);
  return cells.empty() ? 1 : fdt32_ld(cells.data());
}

bool is_usable_cell_count(uint32_t count) { return count == 1 || count == 2; }

uint32_t cells_per_entry(entry_format format) { return format.address_cells + format.size_cells; }

/// The region of the first entry; nothing when it is empty or starts above 4 GiB.
std::optional<region> read_region(cell_list entries, entry_format format) {
  const uint64_t base = read_cells_u64(entries.first(format.address_cells));
  const uint64_t size = read_cells_u64(entries.subspan(format.address_cells, format.size_cells));
  if (size == 0 || base > UINT32_MAX) return std::nullopt;
  return region{static_cast<uint32_t>(base), base + std::min(size, UINT64_MAX - base)};
}

bool is_memory_node(const void* tree, int node) {
  static constexpr char memory[] = "memory";
  int length = 0;
  const void* type = fdt_getprop(tree, node, "device_type", &length);
  return type != nullptr && length >= static_cast<int>(sizeof memory) && memcmp(type, memory, sizeof memory) == 0;
}

void consider_region(ram_search& search, region ram) {
  if (search.has_usable_range) {
    ram = {std::max(ram.base, search.usable_range.base), std::min(ram.end, search.usable_range.end)};
    if (ram.base >= ram.end) return;
  } else if (ram.base <= search.guess && search.guess < ram.end) {
    search.guess_is_in_ram = true;
  }
  search.lowest_start = std::min(search.lowest_start, ram.base);
}

void consider_memory_node(ram_search& search, const void* tree, int node, entry_format format) {
  auto property = find_cells(tree, node, "kovra,usable-memory");
  if (!property) property = find_cells(tree, node, "reg");

  const uint32_t stride = cells_per_entry(format);
  for (cell_list rest = property.value_or(cell_list()); rest.size() >= stride; rest = rest.subspan(stride)) {
    if (const auto ram = read_region(rest, format)) consider_region(search, *ram);
  }
}

}  // namespace

uint32_t detect_ram_start(uint32_t guess, const void* tree) {
  if (tree == nullptr || fdt_magic(tree) != FDT_MAGIC || !has_walkable_structure(tree)) return guess;

  const entry_format format = {read_root_cell_count(tree, "#address-cells"), read_root_cell_count(tree, "#size-cells")};
  if (!is_usable_cell_count(format.address_cells) || !is_usable_cell_count(format.size_cells)) return guess;

  ram_search search = {.guess = guess};
  const cell_list range = find_cells_at_path(tree, "/chosen", "kovra,usable-memory-range");
  if (range.size() >= cells_per_entry(format)) {
    const auto usable = read_region(range, format);
    if (!usable) return guess;
    search.has_usable_range = true;
    search.usable_range = *usable;
  }

  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0; node = fdt_next_node(tree, node, nullptr)) {
    if (is_memory_node(tree, node)) consider_memory_node(search, tree, node, format);
    if (search.guess_is_in_ram) return guess;
  }

  // With no region found the start is still all ones, which cannot be aligned below 4 GiB either.
  const auto start = align_up<uint64_t>(search.lowest_start, ram_alignment);
  return start > UINT32_MAX ? guess : static_cast<uint32_t>(start);
}
