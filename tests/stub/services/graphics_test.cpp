#include <gmock/gmock.h>

#include "kernel_tables.h"
#include "tests/fake/devices.h"

namespace {

using testing::ElementsAre;

constexpr int32_t rgb = 0, bgr = 1, masks = 2, blt = 3;
constexpr EFI_PIXEL_BITMASK rgb565 = {0xf800, 0x07e0, 0x001f, 0};
constexpr EFI_PIXEL_BITMASK rgb888 = {0xff0000, 0xff00, 0xff, 0};

/// Boots quietly with a video option, and returns the screen table.
std::optional<bytes> boot_with(const std::string& items) {
  fake().set_load_options(utf16("quiet video=efifb:" + items));
  EXPECT_EQ(fake().boot(), EFI_SUCCESS);
  return fake().table(framebuffer_info_guid);
}

TEST(Graphics, TheTableDescribesTheFrameBuffer) {
  display_mode padded = mode_of(1366, 768, rgb);
  padded.PixelsPerScanLine = 1376;
  const struct {
    display_mode mode;
    uint64_t base;
    uint32_t depth, line_bytes;
    std::vector<char> channels;
  } cases[] = {
      {padded, 0x80000000, 32, 5504, {8, 0, 8, 8, 8, 16, 8, 24}},
      {mode_of(1920, 1080, bgr), 0x380000000, 32, 7680, {8, 16, 8, 8, 8, 0, 8, 24}},
      {mode_of(640, 480, masks, rgb565), 0x1000, 16, 1280, {5, 11, 6, 5, 5, 0, 0, 0}},
      {mode_of(8, 8, masks, {0x5, 0, 0, 0x80000000}), 0x1000, 4, 4, {3, 0, 0, 0, 0, 0, 1, 31}},
      {mode_of(16384, 2, -1), 0x1000, 32, 0, {8, 16, 8, 8, 8, 0, 8, 24}},
  };
  for (const auto& [mode, base, depth, line_bytes, channels] : cases) {
    fake_firmware firmware;
    add_display({mode}, base);
    const auto zeros = [](size_t count) { return bytes(count, '\0'); };
    EXPECT_EQ(boot_with(""), zeros(15) + "\x70" + zeros(2) + little_endian(mode.HorizontalResolution, 2) +
                                 little_endian(mode.VerticalResolution, 2) + little_endian(depth, 2) +
                                 little_endian(base, 4) + little_endian(line_bytes * mode.VerticalResolution, 4) +
                                 zeros(4) + little_endian(line_bytes, 2) + bytes(channels.begin(), channels.end()) +
                                 zeros(4) + little_endian(1, 2) + zeros(2) + little_endian(base >> 32 != 0 ? 3 : 1, 4) +
                                 little_endian(base >> 32, 4) + zeros(2));
    EXPECT_THAT(firmware.calls, testing::Contains("AllocatePool reclaim 64"));
  }
}

TEST(Graphics, TheConsolesOutputIsPreferredAmongThoseWithAFrameBuffer) {
  for (const bool last_is_console : {false, true}) {
    fake_firmware firmware;
    add_display({mode_of(1, 1, blt)}, 0x1000, true);
    add_display({mode_of(1, 1, rgb)}, 0x2000);
    add_display({mode_of(1, 1, rgb)}, 0x3000, last_is_console);
    EXPECT_EQ(word_at(boot_with("").value(), 24), last_is_console ? 0x3000U : 0x2000U);
  }
  fake_firmware firmware;
  add_display({mode_of(1, 1, blt)});
  EXPECT_FALSE(boot_with(""));
  EXPECT_EQ(firmware.messages(), "");
}

const std::vector<display_mode> modes = {mode_of(800, 600, masks, rgb565),
                                         mode_of(800, 600, bgr),
                                         mode_of(1920, 1080, blt),
                                         mode_of(1024, 768, masks, rgb888),
                                         mode_of(1024, 768, rgb),
                                         mode_of(768, 1024, bgr),
                                         mode_of(1, 1, 7)};

TEST(Graphics, TheRequestChoosesTheMode) {
  const std::string not_found = "ERROR: Couldn't find requested mode\n";
  const struct {
    const char* items;
    uint32_t mode;
    std::string messages = {};
    const char* failing_call = "none";
  } cases[] = {
      {"mode=0", 0, "", "QueryMode"},
      {"mode=5", 5},
      {"mode=7", 0, "ERROR: Requested mode is invalid\n"},
      {"mode=2", 0, "ERROR: Invalid PixelFormat\n"},
      {"mode=5", 0, "ERROR: Couldn't get mode information\n", "QueryMode"},
      {"mode=5", 0, "ERROR: Failed to set requested mode\n", "SetMode"},
      {"800x600", 0},
      {"800x600-32", 1},
      {"800x600-bgr", 1},
      {"800x600-rgb", 0, not_found},
      {"1920x1080", 0, not_found},
      {"1024x768-24", 3},
      {"1024x768", 4, "", "QueryMode 3"},
      {"auto", 4},
  };
  for (const auto& [items, mode, messages, failing_call] : cases) {
    SCOPED_TRACE(items);
    fake_firmware firmware;
    add_display(modes);
    firmware.fail(failing_call, EFI_DEVICE_ERROR);
    EXPECT_EQ(number_at(boot_with(items).value(), 18, 2), modes[mode].HorizontalResolution);
    EXPECT_EQ(firmware.messages(), messages);
    if (mode != 0) EXPECT_THAT(firmware.calls_to("SetMode"), ElementsAre("SetMode " + std::to_string(mode)));
    if (mode == 0 && messages.empty()) EXPECT_THAT(firmware.calls_to("SetMode"), testing::IsEmpty());
  }
}

TEST(Graphics, TheListingWaitsForAKeyOrTenSeconds) {
  const std::string listing =
      "Available graphics modes are 0-6\n  * = current mode\n  - = unusable mode\n"
      "Mode   0 * : Resolution 800x600-16\n"
      "Mode   1   : Resolution 800x600-bgr\n"
      "Mode   2  -: Resolution 1920x1080-blt\n"
      "Mode   3   : Resolution 1024x768-24\n"
      "Mode   4   : Resolution 1024x768-rgb\n"
      "Mode   6  -: Resolution 1x1-xxx\n"
      "\nPress any key to continue (or wait 10 seconds)\n";
  const struct {
    std::function<void()> prepare;
    const char* waits_with;
  } cases[] = {
      {[] {}, "ReadKeyStroke"},
      {[] { fake().key_is_pressed = false; }, "SetTimer 100000000"},
      {[] { fake().system_table.ConIn = nullptr; }, "Stall 10000000"},
      {[] { fake().fail("CreateEvent", EFI_DEVICE_ERROR); }, "Stall 10000000"},
      {[] { fake().fail("SetTimer", EFI_DEVICE_ERROR); }, "Stall 10000000"},
      {[] { fake().fail("WaitForEvent", EFI_DEVICE_ERROR); }, "Stall 10000000"},
      {[] { fake().fail("ReadKeyStroke", EFI_NOT_READY); }, "Stall 10000000"},
  };
  for (const auto& [prepare, waits_with] : cases) {
    fake_firmware firmware;
    add_display(modes);
    firmware.fail("QueryMode 5", EFI_DEVICE_ERROR);
    prepare();
    EXPECT_TRUE(boot_with("list"));
    EXPECT_THAT(firmware.calls, testing::Contains(waits_with));
    const bool stalls = std::string(waits_with).starts_with("Stall");
    EXPECT_EQ(firmware.messages(), listing + (stalls ? "ERROR: Unable to read key, continuing in 10 seconds\n" : ""));
  }
}

}  // namespace
