// The device tree and the exit from boot services, seen from the kernel's entry.

#include <gmock/gmock.h>
#include <libfdt.h>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/exit_boot_services.h"
#include "tests/fake/storage.h"
#include "tests/fuzz/findings.h"
#include "tests/rig/image.h"

using namespace std::string_literals;

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

const std::string final_error = "ERROR: Failed to update FDT and exit boot services\n";
const std::string construction_error = "ERROR: Unable to construct new device tree.\n" + final_error;
const std::string exit_error = "ERROR: Exit boot services failed.\n" + final_error;

bytes property(const char* path, const char* name) {
  const void* const tree = fake().kernel->tree.data();
  int length = 0;
  const void* const value = fdt_getprop(tree, fdt_path_offset(tree, path), name, &length);
  return value != nullptr ? bytes(static_cast<const char*>(value), length) : "absent";
}

/// The VirtualStart of each runtime region among the descriptors.
std::vector<uint64_t> virtual_starts(const bytes& descriptors) {
  std::vector<uint64_t> starts;
  for (size_t offset = 0; offset < descriptors.size(); offset += 48) {
    if (number_at(descriptors, offset + 32, 8) >> 63 != 0) starts.push_back(number_at(descriptors, offset + 16, 8));
  }
  return starts;
}

bytes final_descriptors() {
  const bytes map = fake().table(boot_memory_map_guid).value();
  return map.substr(24, word_at(map, 0));
}

void expect_tree_to_describe_the_final_map() {
  const void* const map = fake().table_address(boot_memory_map_guid);
  EXPECT_EQ(fake().memory.pool.at(map).type, EfiACPIReclaimMemory);
  EXPECT_EQ(property("/chosen", "kovra,uefi-system-table"), big_endian(address_of(&fake().system_table), 8));
  EXPECT_EQ(property("/chosen", "kovra,uefi-mmap-start"), big_endian(address_of(map) + 24, 8));
  EXPECT_EQ(property("/chosen", "kovra,uefi-mmap-size"), big_endian(48 * fake().memory.regions.size(), 4));
  EXPECT_EQ(property("/chosen", "kovra,uefi-mmap-desc-size"), big_endian(48, 4));
  EXPECT_EQ(property("/chosen", "kovra,uefi-mmap-desc-ver"), big_endian(1, 4));
}

TEST(HandOver, WithoutAValidTreeAnEmptyOneIsMade) {
  fake_firmware firmware;
  firmware.add_table(EFI_DTB_TABLE_GUID, bytes(40, 'x'));
  ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
  EXPECT_THAT(firmware.messages(), EndsWith("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n"
                                            "Generating empty DTB\nExiting boot services...\n"));
  EXPECT_EQ(property("/", "#address-cells") + property("/", "#size-cells"), big_endian(2, 4) + big_endian(2, 4));
  EXPECT_EQ(property("/chosen", "bootargs"), "absent");
  expect_tree_to_describe_the_final_map();
  EXPECT_LT(firmware.kernel->tree.size(), 512U) << "not packed";
  EXPECT_EQ(fdt_totalsize(firmware.kernel->tree.data()), firmware.kernel->tree.size());
}

TEST(HandOver, TheFirmwaresTreeIsCopiedWithoutItsReservations) {
  const bytes tree = compile_tree(R"(model = "board"; chosen { bootargs = "own"; kovra,uefi-mmap-size = "stale"; };)",
                                  "/memreserve/ 0x1000 0x1000; /memreserve/ 0x4000 0x1000;");
  for (const std::string line : {"", "quiet \"a b\" -- c"}) {
    fake_firmware firmware;
    firmware.add_table(EFI_DTB_TABLE_GUID, tree);
    firmware.set_load_options(utf16(line));
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(property("/", "model"), "board\0"s);
    EXPECT_EQ(property("/chosen", "bootargs"), (line.empty() ? "own" : line) + '\0');
    EXPECT_EQ(fdt_num_mem_rsv(firmware.kernel->tree.data()), 0);
    expect_tree_to_describe_the_final_map();
    EXPECT_EQ(firmware.table(EFI_DTB_TABLE_GUID), tree);
  }
}

TEST(HandOver, ATreeFileThatCannotBeUsedEndsTheBoot) {
  const bytes tree = compile_tree("a = <1>;");
  const auto padded_to = [&](uint32_t size) {
    return (tree + bytes(size - tree.size(), '\0')).replace(4, 4, big_endian(size, 4));
  };
  const auto filled_to = [&](uint32_t size) {
    return padded_to(size).replace(32, 4, big_endian(size - fdt_off_dt_strings(tree.data()), 4));
  };
  std::vector<std::pair<bytes, std::string>> cases = {
      {"not a tree", "ERROR: Device Tree header not valid!\n"},
      {tree.substr(0, tree.size() - 1), "ERROR: Truncated device tree! foo!\n"},
      {padded_to(2 * MiB + 1), ""},
      {filled_to(2 * MiB), ""},        // No room for /chosen,
      {filled_to(2 * MiB - 20), ""},   // for "bootargs",
      {filled_to(2 * MiB - 200), ""},  // for the last placeholder.
  };
  for (const auto& [name, file] : trees_that_derail_libfdt("")) cases.emplace_back(file, "");
  cases.emplace_back(tree_with_endless_reservations(), "");
  for (const auto& [file, complaint] : cases) {
    fake_firmware firmware;
    add_boot_volume({{u"t", {file}}});
    firmware.set_load_options(u"dtb=t");
    EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR);
    EXPECT_THAT(firmware.messages(), EndsWith(("Using DTB from command line\nExiting boot services...\n" + complaint) +=
                                              construction_error));
    EXPECT_THAT(firmware.memory.held_pages(), IsEmpty());
  }
}

TEST(HandOver, NoTreeFileIsOpenedUnlessSecureBootIsOff) {
  const std::string secure_boot = "0x8be4df61:SecureBoot", setup_mode = "0x8be4df61:SetupMode",
                    waiver = "0x605dab50:MokSBStateRT";
  const std::string enabled = "UEFI Secure Boot is enabled.\n";
  const struct {
    std::map<std::string, fake_variable> variables;
    size_t reads;
    std::string refusal = {};
  } cases[] = {
      {{}, 1},
      {{{secure_boot, {"\0"s}}}, 2},
      {{{secure_boot, {"\1"}}, {setup_mode, {"\1"}}}, 2},
      {{{secure_boot, {"\1"}}, {waiver, {"\1", 6}}}, 3},
      {{{secure_boot, {"\1"}}}, 3, enabled},
      {{{secure_boot, {"\2"}}, {setup_mode, {"\2"}}, {waiver, {"\2", 6}}}, 3, enabled},
      {{{secure_boot, {"\1"}}, {setup_mode, {"\0"s}}, {waiver, {"\1", 7}}}, 3, enabled},
      {{{secure_boot, {"\0\0"s}}}, 1, "ERROR: Could not determine UEFI Secure Boot status.\n"},
  };
  const bytes tree = compile_tree("from-file;");
  for (const auto& [variables, reads, refusal] : cases) {
    fake_firmware firmware;
    firmware.variables = variables;
    add_boot_volume({{u"t", {tree}}});
    firmware.set_load_options(u"a xdtb=t");
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(
        firmware.messages(),
        HasSubstr(refusal.empty() ? "enabled\nUsing DTB from command line\n"
                                  : refusal + "ERROR: Ignoring DTB from command line.\nGenerating empty DTB\n"));
    EXPECT_EQ(firmware.calls_to("Open").empty(), !refusal.empty());
    EXPECT_EQ(property("/", "from-file"), refusal.empty() ? "" : "absent");
    EXPECT_EQ(firmware.calls_to("GetVariable 0x8").size() + firmware.calls_to("GetVariable 0x6").size(), reads);
  }
}

TEST(RuntimeMap, RegionsGetVirtualAddressesUnlessTheyMayNot) {
  const std::vector<uint64_t> physical = {16 * MiB, 30 * MiB + 0x1000, 40 * MiB, 2048 * MiB, 0x500011000};
  const std::vector<uint64_t> assigned = {512 * MiB, 516 * MiB + 0x1000, 516 * MiB + 0x10000, 518 * MiB,
                                          520 * MiB + 0x1000};
  const struct {
    std::function<void()> prepare;
    std::vector<uint64_t> in_final_map, given_to_firmware;
  } cases[] = {
      {[] {}, assigned, assigned},
      {[] {
         fake().add_table(EFI_RT_PROPERTIES_TABLE_GUID, words({0x80001, 0x80}));
       },
       assigned, assigned},
      {[] {
         fake().add_table(EFI_RT_PROPERTIES_TABLE_GUID, words({0x80001, 0x3f7f}));
       },
       physical,
       {}},
      {[] { fake().set_load_options(u"efi=novamap"); }, physical, {}},
      {[] { fake().fail("SetVirtualAddressMap", EFI_UNSUPPORTED); }, std::vector(5, UINT64_MAX), {}},
  };
  for (const auto& [prepare, in_final_map, given_to_firmware] : cases) {
    fake_firmware firmware;
    firmware.memory.regions = {runtime_region(physical[0], 4 * MiB), runtime_region(physical[1], 0x3000),
                               runtime_region(physical[2], MiB),     free_region(fake_ram_start, fake_ram_size),
                               runtime_region(physical[3], 2 * MiB), runtime_region(physical[4], 4 * MiB)};
    prepare();
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(virtual_starts(final_descriptors()), in_final_map);
    EXPECT_EQ(virtual_starts(firmware.virtual_map), given_to_firmware);
    EXPECT_EQ(firmware.virtual_map.size(), 48 * given_to_firmware.size());
    EXPECT_EQ(firmware.calls_to("SetVirtualAddressMap").empty(), in_final_map == physical);
  }
}

/// Makes the map grow, the given number of times, just before a call.
void grow_map_before(const std::string& name, int times, size_t count, const EFI_MEMORY_DESCRIPTOR& region) {
  fake().before_call = [=](const std::string& call) mutable {
    if (!call.starts_with(name) || times-- <= 0) return;
    fake().memory.regions.insert(fake().memory.regions.end(), count, region);
    ++fake().memory.map_key;
  };
}

TEST(Exit, IsTriedOnceMoreWithAFreshMap) {
  fake_firmware firmware;
  grow_map_before("ExitBootServices", 1, 2, runtime_region(0x1000, 0x1000));
  ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
  EXPECT_THAT(std::vector(firmware.calls.end() - 5, firmware.calls.end()),
              ElementsAre("GetMemoryMap read", "ExitBootServices", "GetMemoryMap read", "ExitBootServices",
                          "SetVirtualAddressMap"));
  expect_tree_to_describe_the_final_map();
  EXPECT_THAT(virtual_starts(firmware.virtual_map), ElementsAre(0x20000000, 0x20011000, 0x20021000));
}

TEST(Exit, FailsWhenTheMapWillNotHoldStill) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    size_t attempts;
  } cases[] = {
      {"stale twice", [] { grow_map_before("ExitBootServices", 2, 1, free_region(0x1000, 0x1000)); }, 2},
      {"map outgrows its room", [] { grow_map_before("ExitBootServices", 1, 9, free_region(0x1000, 0x1000)); }, 1},
      {"list outgrows its room on the retry",
       [] { grow_map_before("ExitBootServices", 1, 8, runtime_region(0x1000, 0x1000)); }, 1},
      {"list outgrows its room", [] { grow_map_before("AllocatePages 512", 1, 20, runtime_region(0x1000, 0x1000)); },
       0},
      {"descriptor size changes",
       [] {
         fake().before_call = [](const std::string& call) {
           if (call.starts_with("AllocatePages 512")) fake().memory.descriptor_size = 40;
         };
       },
       0},
  };
  for (const auto& [name, prepare, attempts] : cases) {
    fake_firmware firmware;
    prepare();
    EXPECT_EQ(firmware.boot(), EFI_LOAD_ERROR) << name;
    EXPECT_THAT(firmware.messages(), EndsWith(exit_error)) << name;
    EXPECT_EQ(firmware.calls_to("ExitBootServices").size(), attempts) << name;
    EXPECT_EQ(firmware.table(boot_memory_map_guid).has_value(), attempts != 0) << name;
  }
}

TEST(Exit, NeedsThePlaceholdersInTheTree) {
  for (const char* source : {"", "chosen { kovra,uefi-mmap-start = <0>; };"}) {
    fake_firmware firmware;
    handover_context context = {.device_tree = firmware.memory.place(compile_tree(source))};
    ASSERT_EQ(allocate_runtime_map_buffer(context.runtime_map), EFI_SUCCESS);
    EXPECT_EQ(leave_boot_services(nullptr, context, write_memory_map_properties), EFI_LOAD_ERROR);
  }
}

}  // namespace
