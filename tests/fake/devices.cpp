/*
 * Implements the device protocols that a test can add to the fake firmware: displays, a random
 * number generator, a TPM, PCI functions and memory attributes. Each protocol is a struct derived
 * from the UEFI interface with the fake's own state behind it, so a call casts its self pointer
 * back to reach that state. The add functions fill in the function pointers, hand the object to
 * the fake firmware to own and register it as a device. Each call announces itself under a text
 * before it acts, which is how tests find it in the log or make it fail.
 */
#include "tests/fake/devices.h"

#include <cstring>

#include "runtime/address.h"
#include "tcg/protocol.h"
#include "uefi/memory_attribute.h"
#include "uefi/pci_io.h"
#include "uefi/rng.h"

namespace {

// The protocol's Mode pointer leads to state, and state points into modes, so the object must stay
// where it is once these are set, and modes must not grow.
struct display : EFI_GRAPHICS_OUTPUT_PROTOCOL {
  std::vector<display_mode> modes;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state = {};
};

// The description is a copy in a pool block that the caller has to free, as UEFI has it. A number
// past the last mode throws from at().
EFI_STATUS QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number, UINTN* size, display_mode** info) {
  BEGIN_CALL("QueryMode " + std::to_string(number));
  *size = sizeof **info;
  *info = static_cast<display_mode*>(fake().memory.allocate_pool(EfiLoaderData, *size));
  **info = static_cast<display*>(self)->modes.at(number);
  return EFI_SUCCESS;
}

EFI_STATUS SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number) {
  BEGIN_CALL("SetMode " + std::to_string(number));
  self->Mode->Mode = number;
  // Points into the list itself, so unlike the result of QueryMode this must not be freed.
  self->Mode->Info = &static_cast<display*>(self)->modes.at(number);
  return EFI_SUCCESS;
}

EFI_STATUS GetRNG(EFI_RNG_PROTOCOL* /*self*/, const EFI_GUID* algorithm, UINTN size, uint8_t* value) {
  // The log shows the first field of the algorithm's GUID, or "default" when the caller passes
  // null and leaves the choice to the firmware.
  BEGIN_CALL("GetRNG " + (algorithm != nullptr ? hex(algorithm->Data1) : "default"));
  memset(value, algorithm != nullptr ? 'R' : 'D', size);
  return EFI_SUCCESS;
}

struct tpm : EFI_TCG2_PROTOCOL {
  fake_tpm_log log;
  std::vector<fake_measurement> measurements = {};
};

EFI_STATUS GetEventLog(EFI_TCG2_PROTOCOL* self, EFI_TCG2_EVENT_LOG_FORMAT format, EFI_PHYSICAL_ADDRESS* start,
                       EFI_PHYSICAL_ADDRESS* last_entry, uint8_t* truncated) {
  BEGIN_CALL("GetEventLog " + std::to_string(format));
  // A format other than the log's own still succeeds but yields the address 0, so the caller has
  // to look at the address and not only at the status.
  const fake_tpm_log& log = static_cast<tpm*>(self)->log;
  *start = format == log.format ? log.start : 0;
  *last_entry = format == log.format ? log.last_entry : 0;
  *truncated = 0;
  return EFI_SUCCESS;
}

EFI_STATUS HashLogExtendEvent(EFI_TCG2_PROTOCOL* self, uint64_t flags, EFI_PHYSICAL_ADDRESS data, uint64_t size,
                              EFI_TCG2_EVENT* event) {
  BEGIN_CALL("HashLogExtendEvent");
  // The flags would ask for such things as extending without logging. No caller is meant to pass
  // them, so they end the test.
  require(flags == 0, "a measurement with flags");
  // Both are copied, as the caller may reuse its buffers after the call. The event is taken whole,
  // header included, since its Size field counts from its own start.
  static_cast<tpm*>(self)->measurements.push_back(
      {bytes(pointer_to<char>(static_cast<uint32_t>(data)), size), bytes(reinterpret_cast<char*>(event), event->Size)});
  return EFI_SUCCESS;
}

struct pci_function : EFI_PCI_IO_PROTOCOL {
  std::string name;
  uint32_t bus;
  std::map<uint32_t, uint16_t> registers;
};

// Serves reads and writes alike by returning a reference. Width 1 is the 16-bit one, and an offset
// that add_pci_function didn't set up throws from at().
uint16_t& pci_register(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset, UINTN count) {
  require(width == 1 && count == 1, "not one 16-bit register");
  return static_cast<pci_function*>(self)->registers.at(offset);
}

EFI_STATUS PciRead(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset, UINTN count,
                   void* value) {
  BEGIN_CALL("Pci.Read " + static_cast<pci_function*>(self)->name);
  *static_cast<uint16_t*>(value) = pci_register(self, width, offset, count);
  return EFI_SUCCESS;
}

EFI_STATUS PciWrite(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset, UINTN count,
                    void* value) {
  BEGIN_CALL("Pci.Write " + static_cast<pci_function*>(self)->name);
  // Changes the map entry in place, so a test that holds the reference from add_pci_function sees
  // the new value.
  pci_register(self, width, offset, count) = *static_cast<uint16_t*>(value);
  return EFI_SUCCESS;
}

// Only the bus differs between functions. The other three are always 1.
EFI_STATUS GetLocation(EFI_PCI_IO_PROTOCOL* self, UINTN* segment, UINTN* bus, UINTN* device, UINTN* function) {
  BEGIN_CALL("GetLocation");
  *segment = *device = *function = 1;
  *bus = static_cast<pci_function*>(self)->bus;
  return EFI_SUCCESS;
}

struct memory_attributes : EFI_MEMORY_ATTRIBUTE_PROTOCOL {
  // One value answers for whatever range is asked about.
  uint64_t attributes;
};

EFI_STATUS GetMemoryAttributes(EFI_MEMORY_ATTRIBUTE_PROTOCOL* self, uint64_t start, uint64_t size,
                               uint64_t* attributes) {
  BEGIN_CALL("Attributes get " + hex(start) + "+" + hex(size));
  *attributes = static_cast<memory_attributes*>(self)->attributes;
  return EFI_SUCCESS;
}

// Setting and clearing are only logged. The stored value stays as the test gave it, so a later get
// returns the same, and tests check the calls instead.
EFI_STATUS SetMemoryAttributes(EFI_MEMORY_ATTRIBUTE_PROTOCOL* /*self*/, uint64_t start, uint64_t size, uint64_t bits) {
  return fake().begin_call("Attributes set " + hex(bits) + " " + hex(start) + "+" + hex(size));
}

EFI_STATUS ClearMemoryAttributes(EFI_MEMORY_ATTRIBUTE_PROTOCOL* /*self*/, uint64_t start, uint64_t size,
                                 uint64_t bits) {
  return fake().begin_call("Attributes clear " + hex(bits) + " " + hex(start) + "+" + hex(size));
}

}  // namespace

display_mode mode_of(uint32_t width, uint32_t height, int32_t format, EFI_PIXEL_BITMASK masks) {
  return {0, width, height, static_cast<EFI_GRAPHICS_PIXEL_FORMAT>(format), masks, width};
}

void add_display(const std::vector<display_mode>& modes, uint64_t frame_buffer, bool is_console) {
  display& output = fake().own(display{{QueryMode, SetMode, nullptr, nullptr}, modes});
  // Filled in after own() has returned, since modes.data() must be the buffer of the object that
  // is kept and not of the temporary.
  output.state = {static_cast<uint32_t>(modes.size()), 0, output.modes.data(), sizeof(display_mode), frame_buffer, 0};
  output.Mode = &output.state;
  fake_device& device = fake().add_device(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &output);
  // This protocol is a mere marker. Its presence on the device says that the console is shown
  // there, so it has no interface.
  if (is_console) device.protocols[guid_bytes(EFI_CONSOLE_OUT_DEVICE_GUID)] = nullptr;
}

void add_rng() { fake().add_device(EFI_RNG_PROTOCOL_GUID, &fake().own(EFI_RNG_PROTOCOL{nullptr, GetRNG})); }

const std::vector<fake_measurement>& add_tpm(fake_tpm_log log) {
  tpm& device = fake().own(tpm{{nullptr, GetEventLog, HashLogExtendEvent}, log});
  fake().add_device(EFI_TCG2_PROTOCOL_GUID, &device);
  return device.measurements;
}

// Offset 0x04 is the command register and 0x0a holds the class code's upper two bytes, the
// subclass in the low one and the base class in the high one.
const uint16_t& add_pci_function(const std::string& name, uint32_t bus, uint16_t kind, uint16_t command) {
  pci_function& function = fake().own(pci_function{
      {.Pci = {PciRead, PciWrite}, .GetLocation = GetLocation}, name, bus, {{0x04, command}, {0x0a, kind}}});
  fake().add_device(EFI_PCI_IO_PROTOCOL_GUID, &function).path = name;
  // A map's elements don't move when others are added, so the reference stays good as long as the
  // function does.
  return function.registers[0x04];
}

void add_memory_attributes(uint64_t attributes) {
  fake().add_device(
      EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID,
      &fake().own(memory_attributes{{GetMemoryAttributes, SetMemoryAttributes, ClearMemoryAttributes}, attributes}));
}
