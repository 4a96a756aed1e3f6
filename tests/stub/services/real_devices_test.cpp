// The platform services under real firmware, as the probe kernel sees them.

#include <gmock/gmock.h>

#include "tests/rig/emulator.h"

using namespace std::string_literals;

namespace {

using testing::HasSubstr;

TEST(RealDevices, TheScreenTableDescribesTheRequestedMode) {
  const struct {
    const char* items;
    uint32_t width, height;
  } cases[] = {{"mode=0", 640, 480}, {"1024x768-bgr", 1024, 768}, {"640x480,auto", 1024, 768}, {"list", 800, 600}};
  for (const auto& [items, width, height] : cases) {
    firmware_board board = {.devices = {"ramfb"}, .image = probe_image().file, .command_line = "video=efifb:"s + items};
    // The s suffix makes this compare text; two plain char pointers would compare addresses.
    const bool lists = items == "list"s;
    if (lists) board.dialogue = {{"Press any key to continue", " "}};
    const boot_report report = boot(board);
    ASSERT_TRUE(kernel_ran(report, probe_image()));

    const bytes screen = report.saved("screen");
    // Width, height and bits per pixel take two bytes each from offset 18. At 32 bits a pixel
    // needs 4 bytes, so 640x480 must report 1,228,800 bytes at offset 28.
    EXPECT_EQ(screen.substr(18, 6), little_endian(width, 2) + little_endian(height, 2) + little_endian(32, 2)) << items;
    EXPECT_GE(word_at(screen, 24), virt_ram_start);
    EXPECT_EQ(word_at(screen, 28), 4 * width * height);
    if (lists) {
      EXPECT_THAT(report.console, HasSubstr("Mode   1 * : Resolution 800x600-bgr\r\n"));
      EXPECT_LT(report.after_last_answer, std::chrono::seconds(9)) << "the key did not end the wait";
    }
  }
}

TEST(RealDevices, TheSeedIsFreshFromTheGeneratorAndThenTheVariable) {
  const boot_report plain = boot({.devices = {"virtio-rng-pci"}, .image = probe_image().file});
  ASSERT_TRUE(kernel_ran(plain, probe_image()));
  EXPECT_EQ(plain.number("seed size"), 32U);

  // The shell sets the variable before it starts the kernel; hex 53454544 is ASCII for SEED.
  firmware_board board =
      shell_board({"setvar RandomSeed -guid 1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b -bs -rt -nv =53454544", "kovra.efi"},
                  {{"kovra.efi", probe_image().file}});
  board.devices = {"virtio-rng-pci"};
  const boot_report joined = boot(board);
  ASSERT_TRUE(kernel_ran(joined, probe_image()));
  // The saved seed is a four-byte size, 32 bytes from the generator and then the variable's bytes.
  EXPECT_EQ(joined.saved("random seed").substr(36), "SEED");
  EXPECT_NE(joined.saved("random seed").substr(4, 32), plain.saved("random seed").substr(4));
}

// An event as take_event parses it; sha256 stays empty if the event has no such digest.
struct logged_event {
  uint32_t pcr;
  uint32_t type;
  bytes sha256;
  bytes data;
};

/// Takes one TCG 2 event off the front.
logged_event take_event(bytes& events) {
  // An algorithm outside this map makes at() throw, since without its digest size the rest of the
  // event cannot be located.
  const std::map<uint64_t, size_t> digest_sizes = {{0x04, 20}, {0x0b, 32}, {0x0c, 48}, {0x0d, 64}};
  logged_event event = {word_at(events, 0), word_at(events, 4), "", ""};
  // PCR, type and digest count fill the first 12 bytes. SHA-1 and SHA-256 digests then move the
  // offset by 22 and 34 to 68, where the data size is, and the data starts at 72.
  size_t offset = 12;
  for (uint32_t digest = 0; digest < word_at(events, 8); ++digest) {
    const uint64_t algorithm = number_at(events, offset, 2);
    if (algorithm == 0x0b) event.sha256 = events.substr(offset + 2, 32);
    offset += 2 + digest_sizes.at(algorithm);
  }
  event.data = events.substr(offset + 4, word_at(events, offset));
  // Cut last, because the steps above still read the old buffer; after the final event this leaves
  // an empty string, which ends the caller's loop.
  events = events.substr(offset + 4 + word_at(events, offset));
  return event;
}

// Matches the fields of logged_event in order, with a digest that openssl computes independently
// of the firmware. The size counts the closing NUL, so "Kovra initrd" gives 13.
auto is_measurement(const bytes& data, uint32_t tag, const bytes& description) {
  const auto file = make_scratch_folder() / "data";
  write_file(file, data);
  return testing::FieldsAre(9, 6, run_checked({"openssl", "dgst", "-sha256", "-binary", file}),
                            words({tag, static_cast<uint32_t>(description.size() + 1)}) + description + '\0');
}

TEST(RealDevices, TheTpmLogsHoldTheLoadOptionsAndTheRamDisk) {
  const bytes initrd = noise(50'000);
  const boot_report report = boot({.tpm = true, .image = probe_image().file, .command_line = "a=b", .initrd = initrd});
  ASSERT_TRUE(kernel_ran(report, probe_image()));
  EXPECT_THAT(report.console, HasSubstr("EFI stub: Measured initrd data into PCR 9"));

  const bytes table = report.saved("event log");
  EXPECT_EQ(table[8], 2);
  const bytes log = table.substr(9, word_at(table, 0));
  std::vector<logged_event> events;
  // The first entry has the older layout, which take_event cannot parse: 32 bytes with the data
  // size at 28, then the data.
  for (bytes rest = log.substr(32 + word_at(log, 28)); !rest.empty();) events.push_back(take_event(rest));
  bytes options;
  // The options are measured as UTF-16 with their terminator, so each character becomes two bytes.
  for (const char character : report.text("bootargs") + '\0') options += little_endian(character, 2);
  EXPECT_THAT(events.back(), is_measurement(options, 0x8f3b22ed, "LOADED_IMAGE::LoadOptions"));

  // Skips 16 bytes of version and count, then the final events already logged when the table was
  // made. The ram disk is measured after that, so its event comes next.
  bytes after_the_copy = report.saved("final events").substr(16 + word_at(table, 4));
  EXPECT_THAT(take_event(after_the_copy), is_measurement(initrd, 0x8f3b22ec, "Kovra initrd"));
}

TEST(RealDevices, ABridgeLosesBusMasteringOnlyWhenAsked) {
  // The run with an empty efi= shows that bus mastering is otherwise left on, so the option must
  // be what turns it off.
  for (const bool asked : {false, true}) {
    const boot_report report = boot({.devices = {"pcie-root-port,id=bridge,chassis=1", "virtio-rng-pci,bus=bridge"},
                                     .image = probe_image().file,
                                     .command_line = asked ? "efi=disable_early_pci_dma" : "efi="});
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_EQ(report.text("PCI bridge bus master"), asked ? "off" : "on");
  }
}

}  // namespace
