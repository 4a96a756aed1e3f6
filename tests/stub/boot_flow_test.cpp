// Whole boots on the fake firmware.

#include <gmock/gmock.h>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/firmware.h"
#include "tests/fake/devices.h"
#include "tests/fake/storage.h"
#include "tests/rig/image.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint64_t reservation_pages = 8192, new_tree_pages = 512, tree_file_pages = 1, initrd_pages = 3;

struct equipment {
  bool firmware_offers_initrd;
  bool has_services;
};

void equip(equipment with) {
  static const bytes tree = compile_tree("a;");
  fake().set_load_options(u"dtb=Disk()/t initrd=a initrd=b video=efifb:auto efi=disable_early_pci_dma");
  fake().variables["0x8be4df61:SecureBoot"] = {bytes(1, '\0')};
  add_boot_volume({{u"a", {noise(5000)}}, {u"b", {noise(5000)}}});
  add_second_volume({{u"t", {tree}}});
  if (with.firmware_offers_initrd) offer_initrd(noise(10000));
  if (!with.has_services) return;

  add_display({mode_of(640, 480, 1), mode_of(800, 600, 1)});
  add_rng();
  fake().variables["0x1ce1e5bc:RandomSeed"] = {"variable"};
  fake().add_table(random_seed_table_guid, words({4, 0x12345678}));
  const uint32_t log = address_of(fake().memory.place(bytes(32, '\0')));
  add_tpm({1, log, log});
  add_pci_function("bridge", 0, 0x0604, 7);
  add_pci_function("disk", 1, 0x0106, 7);
}

/// After a failure the command line and the tables stay, but for the screen's; the kernel gets its memory besides.
void expect_only_what_may_stay(bool entered_kernel) {
  const auto said = [](const char* text) { return fake().messages().find(text) != std::string::npos; };
  std::vector<uint64_t> pages;
  size_t pool_blocks = said("Booting Kovra") ? 1 : 0;
  if (fake().table(KOVRA_EFI_INITRD_MEDIA_GUID)) pages.push_back(initrd_pages);
  if (entered_kernel) {
    pages.insert(pages.end(), {reservation_pages, new_tree_pages});
    if (said("Using DTB from command line")) pages.push_back(tree_file_pages);
    ++pool_blocks;  // The runtime regions' list
  } else {
    EXPECT_FALSE(fake().table(framebuffer_info_guid));
    EXPECT_TRUE(said("ERROR: "));
  }
  EXPECT_THAT(fake().memory.held_pages(), testing::UnorderedElementsAreArray(pages));
  EXPECT_EQ(fake().loose_pool_blocks(), pool_blocks);
  EXPECT_EQ(fake().table(boot_memory_map_guid).has_value(), !fake().calls_to("ExitBootServices").empty());
}

/// Boots once for each firmware call of a full boot, failing that call. Returns the names of those that ended it.
std::vector<std::string> fail_each_call_in_turn(equipment with, EFI_STATUS failure) {
  std::vector<std::string> fatal;
  for (size_t index = 0;; ++index) {
    fake_firmware firmware;
    equip(with);
    firmware.fail("", failure, index);
    const bool entered_kernel = succeeded(firmware.boot());
    if (index == firmware.calls.size()) return fatal;

    const std::string& call = firmware.calls[index];
    SCOPED_TRACE("failing call " + std::to_string(index) + ", " + call + ":\n" + firmware.messages());
    expect_only_what_may_stay(entered_kernel);
    if (!entered_kernel) fatal.push_back(call.substr(0, call.find(' ')));
  }
}

TEST(BootFlow, AnyFailedCallEndsInTheKernelOrACleanErrorAndNoServiceEndsIt) {
  for (const EFI_STATUS failure : {EFI_DEVICE_ERROR, EFI_NOT_FOUND, EFI_UNSUPPORTED, EFI_INVALID_PARAMETER}) {
    for (const bool firmware_offers_initrd : {false, true}) {
      const std::vector<std::string> essential = fail_each_call_in_turn({firmware_offers_initrd, false}, failure);
      EXPECT_THAT(essential, testing::IsSupersetOf({"HandleProtocol", "AllocatePages", "GetMemoryMap", "Read"}));
      EXPECT_EQ(fail_each_call_in_turn({firmware_offers_initrd, true}, failure), essential);
    }
  }
}

TEST(BootFlow, TakesItsStepsInOrder) {
  fake_firmware firmware;
  equip({true, true});
  ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
  std::erase_if(firmware.calls, [](const std::string& call) {
    return !testing::Value(call, testing::ContainsRegex("^(InstallTable|HashLog|Pci.Write|Exit|SetVirtual)"));
  });
  EXPECT_THAT(firmware.calls, ElementsAre("HashLogExtendEvent", "InstallTable 0xef79e4aa", "InstallTable 0xe03fc20a",
                                          "InstallTable 0xb7799cb0", "HashLogExtendEvent", "InstallTable 0x5568e427",
                                          "InstallTable 0x1ce1e5bc", "InstallTable 0x888eb0c6", "Pci.Write bridge",
                                          "InstallTable 0x800f683f", "ExitBootServices", "SetVirtualAddressMap"));
  EXPECT_EQ(firmware.table(memory_reserve_table_guid), bytes(16, '\0'));
}

TEST(BootFlow, EachFailureHasItsMessagesAndItsStatus) {
  const std::string placement =
      "ERROR: Unable to allocate memory for uncompressed kernel.\nERROR: Failed to relocate kernel\n";
  const std::string final_error = "ERROR: Failed to update FDT and exit boot services\n";
  const struct {
    const char* call;
    size_t skip;
    EFI_STATUS status;
    std::string messages;
  } cases[] = {
      {"HandleProtocol 0x5b1b31a1", 0, EFI_DEVICE_ERROR, "ERROR: Failed to get loaded image protocol\n"},
      {"AllocatePool", 0, EFI_OUT_OF_RESOURCES, "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n"},
      {"AllocatePool", 1, EFI_DEVICE_ERROR, "ERROR: Failed to parse options\n"},
      {"GetMemoryMap probe", 0, EFI_LOAD_ERROR, placement},
      {"GetMemoryMap read", 0, EFI_DEVICE_ERROR, placement},
      {"AllocatePages", 0, EFI_NOT_FOUND, placement},
      {"AllocatePool data 16", 0, EFI_DEVICE_ERROR, "ERROR: allocate_pool() failed\n"},
      {"InstallTable 0xef79e4aa", 0, EFI_DEVICE_ERROR, "ERROR: install_configuration_table() failed\n"},
      {"AllocatePool data 16", 1, EFI_SUCCESS, "ERROR: Failed to allocate memreserve entry!\n"},
      {"InstallTable 0x888eb0c6", 0, EFI_SUCCESS, "ERROR: Failed to install memreserve config table!\n"},
      {"AllocatePool", 5, EFI_DEVICE_ERROR, "ERROR: Unable to retrieve UEFI memory map.\n" + final_error},
      {"Read", 0, EFI_LOAD_ERROR, "ERROR: Failed to read file\nERROR: Failed to load device tree!\n" + final_error},
      {"AllocatePages 512", 0, EFI_LOAD_ERROR, "ERROR: Unable to allocate memory for new device tree.\n" + final_error},
      {"ExitBootServices", 0, EFI_LOAD_ERROR, "ERROR: Exit boot services failed.\n" + final_error},
  };
  const bytes tree = compile_tree("");
  for (const auto& [call, skip, status, messages] : cases) {
    fake_firmware firmware;
    firmware.set_load_options(u"quiet dtb=t");
    add_boot_volume({{u"t", {tree}}});
    firmware.fail(call, EFI_DEVICE_ERROR, skip);
    EXPECT_EQ(firmware.boot(), status) << call;
    EXPECT_EQ(firmware.messages(), messages) << call;
  }
}

TEST(BootFlow, AWrongSystemTableIsRefusedInSilence) {
  fake_firmware firmware;
  firmware.system_table.Hdr.Signature ^= 1ULL << 40;
  EXPECT_EQ(firmware.boot(), EFI_INVALID_PARAMETER);
  EXPECT_THAT(firmware.calls, IsEmpty());
  EXPECT_EQ(firmware_system_table, &firmware.system_table);
}

TEST(BootFlow, TheRamDiskLiesWithin512MiBOfTheKernel) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x40200000, "0x5fffffff"}, {0xdfc00000, "0xffbfffff"}, {0xe0000000, "0xffffffff"}};
  for (const auto& [kernel_base, limit] : cases) {
    fake_firmware firmware;
    firmware.memory.regions = {free_region(kernel_base, 34 * MiB), free_region(fake_ram_start + 64 * MiB, 4 * MiB)};
    offer_initrd("disk");
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_EQ(firmware.kernel->address, kernel_base + 0x8000);
    EXPECT_THAT(firmware.calls_to("AllocatePages 1 "), ElementsAre(std::string("AllocatePages 1 below ") + limit));
  }
}

TEST(EntryState, RecordsTheControlRegisterOfTheModeAtBothMoments) {
  const struct {
    uint32_t cpsr, control;
    const char* message;
  } cases[] = {{0x5f, 0x11, "Entering in SVC mode with MMU enabled\n"},
               {0x5a, 0x22, "Entering in HYP mode with MMU disabled\n"}};
  for (const auto& [cpsr, control, message] : cases) {
    fake_firmware firmware;
    firmware.cpsr = cpsr;
    firmware.sctlr = 0x11;
    firmware.hsctlr = 0x22;
    firmware.before_call = [&](const std::string& call) {
      if (call == "SetVirtualAddressMap") firmware.cpsr |= 0x80;
    };
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
    EXPECT_THAT(firmware.messages(), testing::HasSubstr(message));
    EXPECT_EQ(firmware.table(entry_state_table_guid), words({cpsr, control, cpsr | 0x80, control}));
  }
}

TEST(EntryState, OnlyAProcessorWithLargePhysicalAddressesPasses) {
  for (uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
    fake_firmware firmware;
    firmware.id_mmfr0 = 0x10201100 | vmsa;
    const bool passes = vmsa >= 5 && vmsa <= 7;
    EXPECT_EQ(firmware.boot(), passes ? EFI_SUCCESS : EFI_UNSUPPORTED) << vmsa;
    EXPECT_EQ(firmware.messages().ends_with("ERROR: This LPAE kernel is not supported by your CPU\n"), !passes);
    EXPECT_EQ(firmware.tables.empty(), !passes);
    expect_only_what_may_stay(passes);
  }
}

}  // namespace
