#include "stub/services/memory_protection.h"

#include <gtest/gtest.h>

#include "tests/fake/devices.h"

namespace {

TEST(MemoryProtection, ChangesOnlyWhatTheFirmwareHasNotAlreadySet) {
  const std::string get = "Attributes get 0x80000000+0x5000";
  const std::string read_only = "Attributes set 0x20000 0x80000000+0x2000";
  const std::string executable = "Attributes clear 0x4000 0x80000000+0x2000";
  const std::string not_executable = "Attributes set 0x4000 0x80002000+0x3000";
  const struct {
    uint64_t attributes;
    std::string failing_call;
    std::vector<std::string> calls;
    std::string warning = {};
  } cases[] = {
      {0x4000, "none", {get, read_only, executable}},
      {0, "none", {get, read_only, not_executable}},
      {0, "LocateProtocol 0xf4560cf6", {}},
      {0, get, {get}, "WARNING: Failed to retrieve memory attributes for image region: 0x80000007\n"},
      {0, read_only, {get, read_only}, "WARNING: Failed to remap code region read-only\n"},
      {0x4000, executable, {get, read_only, executable}, "WARNING: Failed to remap code region executable\n"},
      {0, not_executable, {get, read_only, not_executable}, "WARNING: Failed to remap data region non-executable\n"},
  };
  for (const auto& [attributes, failing_call, calls, warning] : cases) {
    fake_firmware firmware;
    add_memory_attributes(attributes);
    firmware.fail(failing_call, EFI_DEVICE_ERROR);
    protect_image_memory(0x80000000, 0x5000, 0x2000);
    EXPECT_EQ(firmware.calls_to("Attributes"), calls);
    EXPECT_EQ(firmware.messages(), warning);
  }
}

}  // namespace
