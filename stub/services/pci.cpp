/*
 * Walks the firmware's PCI functions in two passes, first disconnecting drivers and then clearing
 * the bus master bit of PCI-to-PCI bridges. With that bit clear a bridge does not forward memory
 * requests from the devices below it, so their DMA stops even where a driver left it running. A
 * function that cannot be queried is skipped, and the passes go on with the next.
 */
#include "stub/services/pci.h"

#include <span>

#include "stub/console.h"
#include "stub/firmware.h"
#include "uefi/pci_io.h"

namespace {

constexpr uint32_t command_register = 0x04;
constexpr uint16_t command_bus_master = 0x0004;

// A 16-bit read at 0x0a gives the subclass in the low byte and the base class in the high one, so
// 0x0604 is base class 0x06, subclass 0x04.
constexpr uint32_t class_register = 0x0a;
constexpr uint16_t class_vga_display = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

EFI_PCI_IO_PROTOCOL* function_of(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* function = nullptr;
  ignore_status(handle_protocol(handle, EFI_PCI_IO_PROTOCOL_GUID, function));
  return function;
}

bool read_register(EFI_PCI_IO_PROTOCOL& function, uint32_t offset, uint16_t& value) {
  return succeeded(function.Pci.Read(&function, EfiPciIoWidthUint16, offset, 1, &value));
}

// A function on bus 0 does not count, nor does one whose location cannot be read; their drivers
// stay connected.
bool is_behind_a_bridge(EFI_PCI_IO_PROTOCOL& function) {
  UINTN segment = 0;
  UINTN bus = 0;
  UINTN device = 0;
  UINTN number = 0;
  return succeeded(function.GetLocation(&function, &segment, &bus, &device, &number)) && bus != 0;
}

/// A VGA display keeps its driver, or the frame buffer that the kernel is told of would go dark.
void disconnect_drivers(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL* const function = function_of(handle);
  uint16_t kind = 0;
  if (function != nullptr && is_behind_a_bridge(*function) && read_register(*function, class_register, kind) &&
      kind != class_vga_display) {
    ignore_status(boot_services().DisconnectController(handle, nullptr, nullptr));
  }
}

void stop_bridge_mastering(EFI_HANDLE handle) {
  // Looked up afresh, since disconnecting drivers in the first pass may have removed the protocol
  // from some handles.
  EFI_PCI_IO_PROTOCOL* const function = function_of(handle);
  uint16_t kind = 0;
  if (function == nullptr || !read_register(*function, class_register, kind) || kind != class_pci_bridge) return;

  uint16_t command = 0;
  if (!read_register(*function, command_register, command) || (command & command_bus_master) == 0) return;
  // The bit is known to be set here, so the XOR clears it and keeps the rest: 0x0007 becomes
  // 0x0003.
  command ^= command_bus_master;
  if (failed(function->Pci.Write(function, EfiPciIoWidthUint16, command_register, 1, &command))) {
    print_message(LEVEL_ERROR "ERROR: Failed to disable PCI busmastering\n");
  }
}

/// Drivers first: one may still need DMA to shut its device down.
void quiesce(std::span<const EFI_HANDLE> handles) {
  for (EFI_HANDLE handle : handles) disconnect_drivers(handle);
  for (EFI_HANDLE handle : handles) stop_bridge_mastering(handle);
}

void report_missing_handles() { print_message(LEVEL_ERROR "ERROR: Failed to locate PCI I/O handles'\n"); }

}  // namespace

void quiesce_pci_bridges() {
  UINTN size = 0;
  // With no room for a list, a failure with EFI_BUFFER_TOO_SMALL is the useful answer, as it
  // brings the size to allocate.
  const EFI_STATUS status = locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, nullptr);
  if (status == EFI_SUCCESS || status == EFI_NOT_FOUND) return;
  if (status != EFI_BUFFER_TOO_SMALL) return report_missing_handles();

  EFI_HANDLE* pci_handle = nullptr;
  if (failed(allocate_pool(EfiLoaderData, size, pci_handle))) {
    print_message(LEVEL_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
    return;
  }
  if (succeeded(locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, pci_handle))) {
    quiesce({pci_handle, size / sizeof(EFI_HANDLE)});
  } else {
    report_missing_handles();
  }
  free_pool(pci_handle);
}
