// A kernel that only reports what it was given.

#include <libfdt.h>

#include "arm/status_registers.h"
#include "handover.h"
#include "runtime/address.h"
#include "tests/probe/report.h"
#include "tests/probe/uefi_report.h"

/// As start.S pushes it.
struct entry_snapshot {
  // The assembly fills this by position, so fields may only be added, moved or resized here
  // together with the pushes in start.S.
  kernel_handoff registers;
  uint32_t cpsr;
  uint32_t sctlr;
  uint32_t hsctlr;
  uint32_t kernel_address;
  uint32_t kernel_size;
};

namespace {

// Expects the mode bits alone, already masked out of the CPSR.
const char* mode_name(uint32_t mode) {
  if (mode == PSR_MODE_SVC) return "supervisor";
  return mode == PSR_MODE_HYP ? "HYP" : "other";
}

void report_processor(const entry_snapshot& entry) {
  const uint32_t mode = entry.cpsr & PSR_MODE_MASK;
  // In HYP mode the MMU and caches obey HSCTLR, while SCTLR governs the modes below it. The enable
  // bits sit at the same positions in both, so one pair of masks serves either register.
  const uint32_t control = mode == PSR_MODE_HYP ? entry.hsctlr : entry.sctlr;
  report_number("r0", entry.registers.zero);
  report_number("machine id (r1)", entry.registers.machine_id);
  report_number("boot parameters (r2)", entry.registers.boot_parameters);
  report_text("mode", mode_name(mode));
  report_text("MMU", (control & SCTLR_M) != 0 ? "on" : "off");
  report_text("data cache", (control & SCTLR_C) != 0 ? "on" : "off");
  report_number("CPSR", entry.cpsr);
  report_number("SCTLR", entry.sctlr);
  if (mode == PSR_MODE_HYP) report_number("HSCTLR", entry.hsctlr);
}

/// Looks at the devices of bus 0, through the configuration space that the tree names with two address cells.
void report_pci_bridges(const void* tree) {
  constexpr uint32_t devices_per_bus = 32;
  constexpr uint32_t bytes_per_device = 32 * KiB;
  constexpr uint32_t bridge_class = 0x0604;
  constexpr uint32_t bus_master = 1 << 2;

  // If there is no such node, the negative offset makes fdt_getprop return null. A nonzero first
  // cell puts the space above 4 GiB, where a 32-bit pointer cannot reach, so nothing is reported
  // then either.
  const int host = fdt_node_offset_by_compatible(tree, -1, "pci-host-ecam-generic");
  const auto* const reg = static_cast<const fdt32_t*>(fdt_getprop(tree, host, "reg", nullptr));
  if (reg == nullptr || reg[0] != 0) return;
  for (uint32_t device = 0; device < devices_per_bus; ++device) {
    // Each device has 32 KiB, eight functions of 4 KiB, and only function 0 is read: device 2 is
    // at the base plus 0x10000. Word 2 has the class in its upper half and word 1 the command
    // register in its lower half. An absent device reads as all ones, which is not the bridge
    // class.
    const volatile uint32_t* const header = pointer_to<uint32_t>(fdt32_ld(&reg[1]) + device * bytes_per_device);
    if (header[2] >> 16 == bridge_class)
      report_text("PCI bridge bus master", (header[1] & bus_master) != 0 ? "on" : "off");
  }
}

void report_device_tree(const void* tree) {
  report_heading("Device tree");
  report_number("tree size", fdt_totalsize(tree));
  // The whole tree is saved as well, so that tests can examine properties that have no line of
  // their own.
  save_memory("tree", tree, fdt_totalsize(tree));
  const void* bootargs = fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), "bootargs", nullptr);
  if (bootargs != nullptr) report_text("bootargs", static_cast<const char*>(bootargs));
  report_pci_bridges(tree);
  report_uefi(tree);
}

}  // namespace

extern "C" void report_boot(const entry_snapshot& entry) {
  report_heading("The probe kernel is running");
  report_number("kernel address", entry.kernel_address);
  report_number("kernel size", entry.kernel_size);
  // The kernel's bytes are saved before the registers are reported, so a console that shows r0
  // also tells that this call was made.
  save_memory("kernel", pointer_to(entry.kernel_address), entry.kernel_size);
  report_processor(entry);

  const void* const tree = pointer_to(entry.registers.boot_parameters);
  // The boot parameters need not be a device tree, so nothing in them is followed until the header
  // passes.
  if (fdt_check_header(tree) == 0) report_device_tree(tree);
}
