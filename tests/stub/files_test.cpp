// Files named in the load options, and the RAM disk.

#include <gmock/gmock.h>

#include "runtime/address.h"
#include "stub/initrd.h"
#include "stub/memory.h"
#include "stub/option_files.h"
#include "stub/options.h"
#include "tests/fake/storage.h"

using namespace std::string_literals;

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string allocation_error = "ERROR: Failed to allocate memory for files\n";
const std::string read_error = "ERROR: Failed to read file\n";

struct loading {
  EFI_STATUS status;
  bytes content = {};
  std::string messages = {};
};

/// Also checks that exactly the pages of the result are held.
void expect_loading(const std::u16string& options, const loading& expected, uint32_t soft_limit = no_address_limit) {
  SCOPED_TRACE(std::string(options.begin(), options.end()));
  fake().set_load_options(options);
  uint32_t address = 1;
  uint32_t size = 1;
  ASSERT_EQ(load_option_files(fake().image, u"initrd=", soft_limit, no_address_limit, &address, &size),
            expected.status);
  EXPECT_EQ(fake().messages(), expected.messages);
  EXPECT_EQ(fake().loose_pool_blocks(), 0U);
  if (expected.status == EFI_SUCCESS) {
    EXPECT_TRUE(bytes(pointer_to<char>(address), size) == expected.content);
    EXPECT_THAT(fake().memory.held_pages(), ElementsAre((size + 4095) / 4096));
  } else {
    EXPECT_EQ(address + size, expected.status == EFI_NOT_READY ? 0U : 2U);
    EXPECT_THAT(fake().memory.held_pages(), IsEmpty());
  }
}

TEST(OptionFiles, EveryOccurrenceNamesOneFile) {
  const std::u16string longest(255, u'n');
  const std::pair<std::u16string, loading> cases[] = {
      {u"", {EFI_NOT_READY}},
      {u"INITRD=a initrd=", {EFI_NOT_READY}},
      {u"initrd=empty initrd=empty", {EFI_NOT_READY}},
      {u"xinitrd=a -- initrd=b\ninitrd=a\0initrd=b"s, {EFI_SUCCESS, "ABAB"}},
      {u"initrd=//\\efi/k", {EFI_SUCCESS, "K"}},
      {u"initrd=" + longest + u"initrd=a", {EFI_SUCCESS, "NA"}},
      {u"initrd=Disk()/a initrd=a initrd=Disk()/efi/k", {EFI_SUCCESS, "aAk"}},
      {u"initrd=a initrd=a\tb c", {EFI_NOT_FOUND, "", "ERROR: Failed to open file: a\tb\n"}},
      {u"initrd= a", {EFI_NOT_FOUND, "", "ERROR: Failed to open file: \n"}},
      {u"initrd=Disk()", {EFI_LOAD_ERROR, "", "WARNING: Unexpected device path node type: (7f, ff)\n"}},
  };
  for (const auto& [options, expected] : cases) {
    fake_firmware firmware;
    add_boot_volume({{u"a", {"A"}}, {u"b", {"B"}}, {u"empty", {}}, {u"efi\\k", {"K"}}, {longest, {"N"}}});
    add_second_volume({{u"a", {"a"}}, {u"efi\\k", {"k"}}});
    expect_loading(options, expected);
    EXPECT_LE(firmware.calls_to("LocateProtocol").size(), 1U);
  }
}

TEST(OptionFiles, ShareOneAllocationThatGrowsOnlyByWholePages) {
  fake_firmware firmware;
  add_boot_volume(
      {{u"a", {noise(100)}}, {u"b", {noise(200, 2)}}, {u"c", {.content = noise(4000, 3), .most_per_read = 3000}}});
  expect_loading(u"initrd=a initrd=b initrd=c", {EFI_SUCCESS, noise(100) + noise(200, 2) + noise(4000, 3)});
  EXPECT_THAT(firmware.calls_to("AllocatePages"),
              ElementsAre("AllocatePages 1 below 0xffffffff", "AllocatePages 2 below 0xffffffff"));
  EXPECT_THAT(firmware.calls_to("Read"), ElementsAre("Read 100", "Read 200", "Read 4000", "Read 1000"));
  EXPECT_EQ(firmware.calls_to("LocateProtocol").size(), 3U) << "a failed lookup is tried again";
  EXPECT_EQ(load_option_files(firmware.image, u"initrd=", 0, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST(OptionFiles, AFileThatMisleadsIsRefused) {
  const std::pair<fake_file, loading> cases[] = {
      {{"data", 0x100000004}, {EFI_OUT_OF_RESOURCES, "", allocation_error}},
      {{"data", 0xffffffff}, {EFI_OUT_OF_RESOURCES, "", allocation_error}},
      {{"data", 0xfffff000}, {EFI_OUT_OF_RESOURCES, "", allocation_error}},
      {{"data", 5000}, {EFI_LOAD_ERROR, "", read_error}},
      {{.content = "data", .overstates_reads_by = 1}, {EFI_LOAD_ERROR, "", read_error}},
  };
  for (const auto& [file, expected] : cases) {
    fake_firmware firmware;
    add_boot_volume({{u"a", {"A"}}, {u"b", file}});
    expect_loading(u"initrd=a initrd=b", expected);
  }
}

TEST(OptionFiles, APathNodeIsReadNoFurtherThanItGoes) {
  const std::pair<bytes, loading> cases[] = {
      {"\4\4\3\0"s, {EFI_LOAD_ERROR}},
      {path_node(4, 4, "a\0b"s), {EFI_SUCCESS, "short"}},
      {path_node(4, 4, bytes(600, 'n')), {EFI_SUCCESS, "long"}},
  };
  for (const auto& [node, expected] : cases) {
    fake_firmware firmware;
    add_second_volume({{u"a", {"short"}}, {std::u16string(255, 0x6e6e), {"long"}}}, node);
    expect_loading(u"initrd=Disk()/unused", expected);
  }
}

TEST(OptionFiles, OnlySomeFailuresHaveASecondWay) {
  const std::string volume_error = "ERROR: Failed to open volume\n";
  const struct {
    const char* call;
    EFI_STATUS status;
    loading expected;
  } cases[] = {
      {"OpenVolume", EFI_UNSUPPORTED, {EFI_SUCCESS, "own", volume_error}},
      {"OpenVolume", EFI_DEVICE_ERROR, {EFI_DEVICE_ERROR, "", volume_error}},
      {"AllocatePages 1 below 0x7fffffff", EFI_OUT_OF_RESOURCES, {EFI_SUCCESS, "second"}},
      {"AllocatePages 1 below 0x7fffffff", EFI_NOT_FOUND, {EFI_NOT_FOUND, "", allocation_error}},
      {"GetInfo 0x9576e92 592", EFI_BUFFER_TOO_SMALL, {EFI_BUFFER_TOO_SMALL, "", "ERROR: Failed to get file info\n"}},
      {"Read", EFI_DEVICE_ERROR, {EFI_DEVICE_ERROR, "", read_error}},
  };
  for (const auto& [call, status, expected] : cases) {
    fake_firmware firmware;
    add_boot_volume({{u"a", {"own"}}});
    add_second_volume({{u"a", {"second"}}});
    firmware.fail(call, status);
    expect_loading(u"initrd=Disk()/a", expected, 0x7fffffff);
  }
}

TEST(Initrd, ComesFromTheFirmwareBeforeFiles) {
  const std::string from_firmware = "Loaded initrd from KOVRA_EFI_INITRD_MEDIA_GUID device path\n";
  const std::string from_files = "Loaded initrd from command line option\n";
  const auto error = [](EFI_STATUS status) { return "ERROR: Failed to load initrd: " + hex(status) + "\n"; };
  const struct {
    std::function<void()> prepare;
    loading expected;
  } cases[] = {
      {[] {}, {EFI_SUCCESS, "firmware", from_firmware}},
      {[] { opt_noinitrd = true; }, {EFI_SUCCESS}},
      {[] { fake().fail("LocateDevicePath", EFI_NOT_FOUND); }, {EFI_SUCCESS, "file", from_files}},
      {[] { fake().fail("AllocatePages", EFI_NOT_FOUND); }, {EFI_SUCCESS, "file", from_files}},
      {[] { fake().fail("AllocatePages", EFI_OUT_OF_RESOURCES); },
       {EFI_OUT_OF_RESOURCES, "", error(EFI_OUT_OF_RESOURCES)}},
      {[] { fake().fail("LoadFile", EFI_NOT_FOUND); }, {EFI_LOAD_ERROR, "", error(EFI_LOAD_ERROR)}},
      {[] { fake().fail("LoadFile", EFI_NOT_FOUND, 1); }, {EFI_LOAD_ERROR, "", error(EFI_LOAD_ERROR)}},
      {[] { fake().fail("InstallTable", EFI_NOT_FOUND); }, {EFI_NOT_FOUND, "", from_firmware + error(EFI_NOT_FOUND)}},
      {[] {
         fake().fail("LocateDevicePath", EFI_NOT_FOUND);
         fake().fail("HandleProtocol", EFI_UNSUPPORTED);
       },
       {EFI_SUCCESS, "", "ERROR: Failed to handle fs_proto\n"}},
  };
  for (const auto& [prepare, expected] : cases) {
    fake_firmware firmware;
    offer_initrd("firmware", 0x2000);
    add_boot_volume({{u"a", {"file"}}});
    firmware.set_load_options(u"initrd=a");
    prepare();

    constexpr uint32_t limit = fake_ram_start + 0x100000;
    initrd_table* table = nullptr;
    EXPECT_EQ(obtain_initrd(&firmware.image, no_address_limit, limit, &table), expected.status);
    EXPECT_EQ(firmware.messages(), expected.messages);
    EXPECT_EQ(table, firmware.table_address(KOVRA_EFI_INITRD_MEDIA_GUID));
    EXPECT_EQ(table != nullptr ? bytes(pointer_to<char>(table->address), table->size) : "", expected.content);
    EXPECT_TRUE(table != nullptr ? table->address + table->size <= limit : firmware.memory.held_pages().empty());
  }
}

}  // namespace
