/*
 * Walks from the device tree to the firmware's tables and reports each one found, as console lines
 * and as a saved file. The /chosen properties give the system table and the memory map; the map is
 * then needed to translate the system table's pointer to the configuration tables, which are
 * searched by GUID. A table that is absent is passed over without a line, so a test notices it by
 * the missing report.
 */
#include "tests/probe/uefi_report.h"

#include <libfdt.h>

#include <span>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "tcg/protocol.h"
#include "tests/probe/report.h"
#include "uefi/system_table.h"

namespace {

using table_list = std::span<const EFI_CONFIGURATION_TABLE>;

// The descriptor size is the distance from one entry to the next as the firmware states it, and
// may be larger than the structure declared here.
struct memory_map {
  uint32_t start;
  uint32_t size;
  uint32_t descriptor_size;
};

/// Reports a property of /chosen and returns its low word; 0 if it is missing or has another number of cells.
uint32_t report_chosen(const void* tree, const char* name, int cell_count) {
  int length = 0;
  const auto* cells = static_cast<const fdt32_t*>(fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), name, &length));
  // The length must match exactly, and a value of two cells must have a zero high cell to fit a
  // 32-bit address: {0, 0x4f000000} gives 0x4f000000, while {1, 0} gives 0 and prints nothing.
  if (cells == nullptr || length != 4 * cell_count || (cell_count == 2 && cells[0] != 0)) return 0;
  const uint32_t value = fdt32_ld(&cells[cell_count - 1]);
  report_number(name, value);
  return value;
}

/// The firmware turns the system table's pointers into the virtual addresses that the stub chose, and the MMU is off.
uint32_t to_physical(const memory_map& map, uint32_t address) {
  for (uint32_t offset = 0; offset < map.size; offset += map.descriptor_size) {
    const auto& region = *pointer_to<EFI_MEMORY_DESCRIPTOR>(map.start + offset);
    // An address below the region wraps to a huge unsigned value, so this one comparison checks
    // both ends. With a region of 2 pages at virtual 0x40000000 and physical 0x5f000000,
    // 0x40001234 lies 0x1234 in, below 0x2000, and becomes 0x5f001234.
    if ((region.Attribute & EFI_MEMORY_RUNTIME) != 0 &&
        address - region.VirtualStart < region.NumberOfPages * EFI_PAGE_SIZE) {
      return static_cast<uint32_t>(address - region.VirtualStart + region.PhysicalStart);
    }
  }
  // No runtime region holds the address, so it is taken to be physical already.
  return address;
}

/// Reports where a table is and saves it, with as many bytes after its header as `extra` says. Null if it is absent.
template <typename Table>
const Table* report_table(table_list tables, const char* name, const EFI_GUID& guid,
                          uint32_t (*extra)(const Table&) = nullptr) {
  for (const EFI_CONFIGURATION_TABLE& entry : tables) {
    // Only the first entry with this GUID is reported.
    if (memcmp(&entry.VendorGuid, &guid, sizeof guid) != 0) continue;
    const auto* const table = static_cast<const Table*>(entry.VendorTable);
    report_number(name, address_of(table));
    // The name serves both as the label on the console and as the file's name, so it has to differ
    // from those of the other saved items. Without `extra`, only the fixed part of the table is
    // written.
    save_memory(name, table, sizeof(Table) + (extra != nullptr ? extra(*table) : 0));
    return table;
  }
  return nullptr;
}

void report_service_tables(table_list tables) {
  if (const auto* const screen = report_table<framebuffer_info>(tables, "screen", framebuffer_info_guid)) {
    report_number("screen width", screen->width);
    report_number("screen height", screen->height);
  }
  // The seed follows the fixed part, so the table's own size field says how much more to save.
  if (const auto* const seed = report_table<random_seed_table>(tables, "random seed", random_seed_table_guid,
                                                               [](const auto& table) { return table.seed_size; })) {
    report_number("seed size", seed->seed_size);
  }
  report_table<tpm_event_log_table>(tables, "event log", tpm_event_log_table_guid,
                                    [](const auto& table) { return table.log_size; });
  // This table does not say how long it is; the test that reads it parses the events.
  report_table<EFI_TCG2_FINAL_EVENTS_TABLE>(tables, "final events", EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                                            [](const auto&) { return 8 * KiB; });
}

void report_tables(table_list tables) {
  report_heading("Configuration tables");
  report_table<boot_memory_map>(tables, "memory map", boot_memory_map_guid,
                                [](const boot_memory_map& map) { return map.map_bytes; });
  report_table<entry_state_table>(tables, "entry state", entry_state_table_guid);
  report_table<memory_reserve_table>(tables, "memory reservations", memory_reserve_table_guid);

  // This table holds only the address and size of the RAM disk. The contents go to a second file,
  // under another name so that the two do not overwrite each other.
  if (const auto* const initrd = report_table<initrd_table>(tables, "RAM disk table", KOVRA_EFI_INITRD_MEDIA_GUID)) {
    report_number("RAM disk address", initrd->address);
    report_number("RAM disk size", initrd->size);
    save_memory("RAM disk", pointer_to(initrd->address), initrd->size);
  }
  report_service_tables(tables);
}

}  // namespace

void report_uefi(const void* tree) {
  const uint32_t system_table_address = report_chosen(tree, "kovra,uefi-system-table", 2);
  if (system_table_address == 0) return;
  // Braces evaluate their elements from left to right, so the three values are read and printed in
  // this order.
  const memory_map map = {report_chosen(tree, "kovra,uefi-mmap-start", 2),
                          report_chosen(tree, "kovra,uefi-mmap-size", 1),
                          report_chosen(tree, "kovra,uefi-mmap-desc-size", 1)};
  report_chosen(tree, "kovra,uefi-mmap-desc-ver", 1);

  const auto& system_table = *pointer_to<EFI_SYSTEM_TABLE>(system_table_address);
  // The signature is checked before any pointer in the table is followed.
  if (system_table.Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return;
  // Reported untranslated, so that a test sees the address as the firmware left it. The
  // configuration table's address has to be translated, because it is read here with the MMU off.
  report_number("runtime services", address_of(system_table.RuntimeServices));
  report_tables({pointer_to<EFI_CONFIGURATION_TABLE>(to_physical(map, address_of(system_table.ConfigurationTable))),
                 system_table.NumberOfTableEntries});
}
