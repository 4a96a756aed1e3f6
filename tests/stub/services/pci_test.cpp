#include "stub/services/pci.h"

#include <gmock/gmock.h>

#include "tests/fake/devices.h"

namespace {

TEST(Pci, DriversBehindBridgesGoFirstThenTheBridgesMastering) {
  fake_firmware firmware;
  const uint16_t& stuck = add_pci_function("stuck bridge", 0, 0x0604, 0x0007);
  const uint16_t& inner = add_pci_function("inner bridge", 1, 0x0604, 0x0547);
  add_pci_function("idle bridge", 0, 0x0604, 0x0003);
  add_pci_function("root disk", 0, 0x0106, 0x0007);
  add_pci_function("VGA", 1, 0x0300, 0x0007);
  add_pci_function("other display", 2, 0x0380, 0x0007);
  firmware.fail("Pci.Write stuck", EFI_DEVICE_ERROR);
  quiesce_pci_bridges();

  std::erase_if(firmware.calls,
                [](auto& call) { return !call.starts_with("Disconnect") && !call.starts_with("Pci.Write"); });
  EXPECT_THAT(firmware.calls,
              testing::ElementsAre("DisconnectController inner bridge", "DisconnectController other display",
                                   "Pci.Write stuck bridge", "Pci.Write inner bridge"));
  EXPECT_EQ(stuck, 0x0007);
  EXPECT_EQ(inner, 0x0543);
  EXPECT_EQ(firmware.messages(), "ERROR: Failed to disable PCI busmastering\n");
}

TEST(Pci, WithoutItsHandlesNothingIsTouched) {
  const std::string locate_error = "ERROR: Failed to locate PCI I/O handles'\n";
  const struct {
    const char* call;
    EFI_STATUS status;
    size_t skip;
    std::string messages;
  } cases[] = {
      {"LocateHandle", EFI_NOT_FOUND, 0, ""},
      {"LocateHandle", EFI_DEVICE_ERROR, 0, locate_error},
      {"LocateHandle", EFI_BUFFER_TOO_SMALL, 1, locate_error},
      {"AllocatePool", EFI_OUT_OF_RESOURCES, 0, "ERROR: Failed to allocate memory for 'pci_handle'\n"},
  };
  for (const auto& [call, status, skip, messages] : cases) {
    fake_firmware firmware;
    const uint16_t& command = add_pci_function("bridge", 0, 0x0604, 7);
    firmware.fail(call, status, skip);
    quiesce_pci_bridges();
    EXPECT_EQ(firmware.messages(), messages);
    EXPECT_EQ(command, 7);
  }
}

}  // namespace
