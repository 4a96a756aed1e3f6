// The UEFI road of the built image under EDK2 and U-Boot, as the probe kernel sees it.

#include <gmock/gmock.h>

#include <regex>

#include "tests/rig/emulator.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string removable_media_path = "EFI/BOOT/BOOTARM.EFI";

std::vector<std::string> stub_messages(const boot_report& report) {
  const std::regex message("EFI stub: ([^\r]*)\r+\n");
  return {std::sregex_token_iterator(report.console.begin(), report.console.end(), message, 1), {}};
}

struct region {
  uint64_t type, start, virtual_start, size;
  bool is_runtime;
};

/// The final map, after checking that the tree and the configuration table agree on it.
std::vector<region> final_map(const boot_report& report) {
  const bytes map = report.saved("memory map");
  EXPECT_EQ(report.number("kovra,uefi-mmap-start"), report.number("memory map") + 24);
  EXPECT_EQ(map.substr(0, 12), words({report.number("kovra,uefi-mmap-size"), report.number("kovra,uefi-mmap-desc-size"),
                                      report.number("kovra,uefi-mmap-desc-ver")}));
  std::vector<region> regions;
  for (size_t at = 24; at < map.size(); at += word_at(map, 4)) {
    regions.push_back({word_at(map, at), number_at(map, at + 8, 8), number_at(map, at + 16, 8),
                       number_at(map, at + 24, 8) << 12, number_at(map, at + 32, 8) >> 63 != 0});
  }
  return regions;
}

uint64_t type_of(const std::vector<region>& map, uint64_t start, uint64_t size) {
  for (const region& entry : map) {
    if (entry.start <= start && start + size <= entry.start + entry.size) return entry.type;
  }
  return 0;
}

TEST(Edk2, TheKernelFindsEverythingFromItsTree) {
  const boot_image image = pack_image(probe_kernel(noise(300'000)));
  const bytes initrd = noise(100'001, 2);
  const boot_report report = boot({.image = image.file, .command_line = "greeting=hello a=\"b c\"", .initrd = initrd});
  ASSERT_TRUE(kernel_ran(report, image));
  EXPECT_THAT(stub_messages(report), ElementsAre("Booting Kovra Kernel...", "Entering in SVC mode with MMU enabled",
                                                 "Loaded initrd from KOVRA_EFI_INITRD_MEDIA_GUID device path",
                                                 "Using DTB from configuration table", "Exiting boot services..."));
  EXPECT_EQ(report.number("machine id (r1)"), 0xffffffff);
  EXPECT_EQ(report.text("bootargs"), "greeting=hello a=\"b c\" initrd=initrd");
  EXPECT_TRUE(report.saved("RAM disk") == initrd);
  EXPECT_EQ(report.saved("memory reservations"), bytes(16, '\0'));
  EXPECT_FALSE(report.has("screen") || report.has("random seed") || report.has("event log"));

  const bytes state = report.saved("entry state");
  EXPECT_EQ(word_at(state, 0) & 0x1f, 0x13U);
  EXPECT_EQ(word_at(state, 8) & 0x1df, report.number("CPSR") & 0x1df) << "the masks are not the firmware's";
  EXPECT_EQ(word_at(state, 4) & word_at(state, 12) & 5, 5U) << "the MMU and data cache were on";

  constexpr uint64_t loader_data = 2, acpi_reclaim = 9;
  const std::vector<region> map = final_map(report);
  EXPECT_EQ(type_of(map, report.number("kernel address") - 0x5000, 0x2000000), loader_data);
  EXPECT_EQ(type_of(map, report.number("boot parameters (r2)"), report.number("tree size")), loader_data);
  EXPECT_EQ(type_of(map, report.number("RAM disk address"), initrd.size()), loader_data);
  EXPECT_EQ(type_of(map, report.number("memory map"), 24), acpi_reclaim);
}

TEST(Edk2, RuntimeRegionsGetVirtualAddressesUnlessNovamap) {
  for (const bool novamap : {false, true}) {
    const boot_report report =
        boot({.image = probe_image().file, .command_line = novamap ? "quiet efi=novamap" : "quiet"});
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_THAT(stub_messages(report), testing::IsEmpty());

    uint64_t next_free = 0x20000000;
    bool firmware_uses_them = false;
    for (const region& entry : final_map(report)) {
      if (!entry.is_runtime) continue;
      firmware_uses_them |= report.number("runtime services") - entry.virtual_start < entry.size;
      const bool in_sequence =
          entry.virtual_start - next_free < 0x200000 && (entry.virtual_start - entry.start) % 0x10000 == 0;
      EXPECT_TRUE(novamap ? entry.virtual_start == entry.start : in_sequence)
          << hex(entry.start) << " at " << hex(entry.virtual_start);
      next_free = entry.virtual_start + entry.size;
    }
    EXPECT_TRUE(firmware_uses_them);
  }
}

TEST(Edk2, FilesAreFoundByPlainPathAndByDevicePath) {
  const bytes first = noise(5001), second = noise(70'000, 2);
  const std::string by_device = "PciRoot(0x0)/Pci(0x8,0x0)/HD(1,MBR,0xBE1AFDFA,0x3F,0xFBFC1)/";
  const std::map<std::string, bytes> files = {{"kovra.efi", probe_image().file},
                                              {"boot/a", first},
                                              {"b", second},
                                              {"boot/t.dtb", compile_tree("marker = \"from the file\";")}};
  const std::string lines[] = {
      "initrd=/boot/a dtb=boot/t.dtb initrd=\\b",
      "initrd=" + by_device + "\\boot\\a dtb=" + by_device + "\\boot\\t.dtb initrd=" + by_device + "b",
  };
  for (const std::string& line : lines) {
    const boot_report report = boot(shell_board({"kovra.efi " + line}, files));
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_THAT(stub_messages(report),
                testing::IsSupersetOf({"Loaded initrd from command line option", "Using DTB from command line"}));
    EXPECT_TRUE(report.saved("RAM disk") == first + second);
    EXPECT_THAT(report.saved("tree"), HasSubstr("from the file"));
  }
}

TEST(Edk2, ABadTreeFileReturnsToAFirmwareThatStillWorks) {
  const bytes tree = compile_tree("a;");
  const boot_report report = boot(shell_board(
      {"kovra.efi quiet dtb=missing", "kovra.efi quiet dtb=invalid", "kovra.efi quiet dtb=cut", "kovra.efi quiet"},
      {{"kovra.efi", probe_image().file}, {"invalid", noise(100)}, {"cut", tree.substr(0, tree.size() - 1)}}));
  ASSERT_TRUE(kernel_ran(report, probe_image()));
  const std::string construction_error = "ERROR: Unable to construct new device tree.";
  const std::string final_error = "ERROR: Failed to update FDT and exit boot services";
  EXPECT_THAT(stub_messages(report),
              ElementsAre("ERROR: Failed to open file: missing", "ERROR: Failed to load device tree!", final_error,
                          "ERROR: Device Tree header not valid!", construction_error, final_error,
                          "ERROR: Truncated device tree! foo!", construction_error, final_error));
  EXPECT_EQ(report.number("kernel address"), virt_ram_start + 0x8000) << "a reservation was left behind";
}

TEST(Edk2, TheLargestKernelBootsAndOneByteMoreIsRefused) {
  const size_t filler = 0x2000000 - 0x5000 - probe_kernel().size();
  const boot_image largest = pack_image(probe_kernel(bytes(filler, 'x')));
  const boot_report report = boot(shell_board(
      {"over.efi quiet", "largest.efi quiet"},
      {{"over.efi", pack_image(probe_kernel(bytes(filler + 1, 'x'))).file}, {"largest.efi", largest.file}}));
  ASSERT_TRUE(kernel_ran(report, largest));
  EXPECT_THAT(stub_messages(report), ElementsAre("ERROR: Unable to allocate memory for uncompressed kernel.",
                                                 "ERROR: Failed to relocate kernel"));
}

TEST(Edk2, ASignedImageVerifiesAndBoots) {
  const fs::path folder = make_scratch_folder();
  write_file(folder / "image", probe_image().file);
  run_checked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=test", "-keyout",
               folder / "key", "-out", folder / "certificate"});
  run_checked({"sbsign", "--key", folder / "key", "--cert", folder / "certificate", "--output", folder / "signed",
               folder / "image"});
  EXPECT_EQ(run_checked({"sbverify", "--cert", folder / "certificate", folder / "signed"}),
            "Signature verification OK\n");
  EXPECT_TRUE(kernel_ran(boot({.disk = {{removable_media_path, read_file(folder / "signed")}}}), probe_image()));
}

TEST(UBootUefi, EntersTheKernelInTheModeThatItRanIn) {
  for (const bool hyp_mode : {false, true}) {
    const boot_report report = boot({.runs = firmware::u_boot,
                                     .hyp_mode = hyp_mode,
                                     .devices = {"virtio-rng-pci"},
                                     .disk = {{removable_media_path, probe_image().file}, {"disk", "RAM disk"}},
                                     .dialogue = {{"=> ", "setenv bootargs initrd=disk; run bootcmd_virtio0\n"}}});
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_THAT(report.console, HasSubstr(hyp_mode ? "in HYP mode with MMU enabled" : "in SVC mode with MMU enabled"));
    EXPECT_EQ(report.text("mode"), hyp_mode ? "HYP" : "supervisor");
    EXPECT_EQ(report.number("machine id (r1)"), 0xffffffff);
    EXPECT_EQ(report.saved("RAM disk"), "RAM disk");
    EXPECT_EQ(report.number("seed size"), 32U);
    EXPECT_FALSE(final_map(report).empty());
  }
}

}  // namespace
