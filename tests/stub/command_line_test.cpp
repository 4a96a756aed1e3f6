// From the load options to the command line, and from there to the stub's options.

#include "stub/command_line.h"

#include <gtest/gtest.h>

#include "stub/console.h"
#include "stub/option_tokens.h"
#include "stub/options.h"
#include "stub/services/video_option.h"
#include "tests/fake/firmware.h"

using namespace std::string_literals;

namespace {

TEST(CommandLine, IsTheLoadOptionsInUtf8UpToItsLimit) {
  const std::string x(1023, 'x');
  const auto cut_at = [](int length) {
    return "ERROR: Command line is too long: truncated to " + std::to_string(length) + " bytes\n";
  };
  const struct {
    std::u16string options;
    std::string line;
    std::string messages = {};
    int32_t unused_bytes = 0;
  } cases[] = {
      {u"", ""},
      {u"a\0b"s, "a"},
      {u"a \"b\"\r\nc", "a \"b\"\r"},
      {u"\xe9\x20ac\xd83d\xde00\xdc00z\xd83dz", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbdz\xef\xbf\xbdz"},
      {u"a\xd83d", "a"},
      {u"a\xd83d\0"s, "a", "", 3},
      {utf16(x), x},
      {utf16(x + " y"), x, cut_at(1023)},
      {utf16(x + "y"), "", cut_at(0)},
      {u"a\tb\xa0\"c d" + utf16(x), "a", cut_at(1)},
      {u"a b" + std::u16string(511, u'\xe9'), "a", cut_at(1)},
  };
  for (const auto& [options, line, messages, unused_bytes] : cases) {
    fake_firmware firmware;
    firmware.set_load_options(options);
    firmware.image.LoadOptionsSize += 1;  // Half a unit is no unit.
    int32_t size = 0;
    EXPECT_EQ(build_command_line(firmware.image, size), line);
    EXPECT_EQ(size, static_cast<int32_t>(line.size()) + 1 + unused_bytes) << line;
    EXPECT_EQ(firmware.messages(), messages) << line;
  }
}

TEST(Options, TokensSplitAtBlanksOutsideQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b=c\t\n d=\xa0z", "[a][b:c][d:][z]"},
      {"a=b=c =d=e", "[a:b=c][=d:e]"},
      {R"("a=b c" d="e f" "g")", "[a:b c][d:e f][g]"},
      {R"(a"b c"d e=f"g h")", R"([a"b c"d][e:f"g h"])"},
      {R"("" a="" b="c d)", "[][a:][b:c d]"},
      {R"(a=")", "[a:]"},
      {R"(")", "[]"},
  };
  for (auto [line, expected] : cases) {
    std::string tokens;
    for (char* rest = line.data(); *rest != '\0';) {
      const char* parameter = nullptr;
      const char* value = nullptr;
      rest = take_next_param(rest, parameter, value);
      tokens += "["s + parameter + (value != nullptr ? ":"s + value : "") + "]";
    }
    EXPECT_EQ(tokens, expected);
  }
}

TEST(Options, ApplyFromLeftToRight) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t", "7"},
      {"  quiet noinitrd=0 nokaslr", "4 noinitrd"},
      {"Quiet quiets efi xefi=debug", "7"},
      {"-- quiet", "7"},
      {"--= quiet", "4"},
      {"quiet efi=,,debug", "10"},
      {"efi=debug quiet", "4"},
      {R"(efi=Debug,debugs efi="x, debug")", "7"},
      {"efi=nochunk,novamap", "7 novamap nochunk"},
      {"efi=nochunk,novamap efi=", "7 novamap"},
      {R"("efi=disable_early_pci_dma")", "7 pci"},
      {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
      {std::string(1018, ' ') + "quiets noinitrd", "4"},
  };
  for (const auto& [line, expected] : cases) {
    fake_firmware firmware;
    EXPECT_EQ(apply_command_line_options(line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(std::to_string(message_threshold) + (opt_noinitrd ? " noinitrd" : "") + (opt_novamap ? " novamap" : "") +
                  (opt_nochunk ? " nochunk" : "") + (opt_disable_early_pci_dma ? " pci" : ""),
              expected)
        << line;
    EXPECT_TRUE(opt_nokaslr && efi_flag_is_clear());
    EXPECT_EQ(firmware.loose_pool_blocks(), 0U);
  }
  EXPECT_EQ(apply_command_line_options(nullptr), EFI_SUCCESS);
}

TEST(Options, TheLastValidVideoItemDecides) {
  using fields = std::array<int64_t, 5>;
  const std::pair<const char*, fields> cases[] = {
      {"video video=efifb video=vesafb:auto video=efifb: video=efifb:,,", {}},
      {"video=efifb:mode=08,mode=-1,mode=2x,MODE=1,autox,lis", {}},
      {"video=efifb:1X7,1x,x7,1x7-,1x7-rgb32,1x7-x", {}},
      {"video=efifb:auto,list,foo", {4}},
      {"video=efifb:list video=efifb:foo,auto", {3}},
      {"video=efifb:mode=0x10", {1, 16}},
      {"video=efifb:mode=010", {1, 8}},
      {"video=efifb:mode=5,mode=", {1, 0}},
      {"video=efifb:1x1-8,0800x0600", {2, 800, 600, -1, 0}},
      {"video=efifb:1x2-rgb", {2, 1, 2, 0, 0}},
      {"video=efifb:1x2-bgr,3x4-", {2, 1, 2, 1, 0}},
      {"video=efifb:1x2-300", {2, 1, 2, -1, 44}},
      {"video=efifb:800x600-24,mode=3", {1, 3, 600, -1, 24}},
  };
  for (const auto& [line, expected] : cases) {
    fake_firmware firmware;
    EXPECT_EQ(apply_command_line_options(line), EFI_SUCCESS);
    const video_mode_request& request = video_request;
    EXPECT_EQ(
        (fields{request.kind, request.mode_or_width, request.height, request.pixel_order, request.bits_per_pixel}),
        expected)
        << line;
  }
}

}  // namespace
