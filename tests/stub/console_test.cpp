#include "stub/console.h"

#include <gtest/gtest.h>

#include "tests/fake/firmware.h"

namespace {

using writes = std::vector<std::u16string>;

TEST(Console, TurnsUtf8IntoBatchesOfUtf16) {
  const auto run = [](size_t count) { return std::u16string(count, u'x'); };
  const std::pair<std::string, writes> cases[] = {
      {"", {}},
      {"a\nb\n", {u"a\r\nb\r\n"}},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {u"\xe9\x20ac\xd83d\xde00"}},
      {"\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8|\xe2\x82|\xe2",
       {u"\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8|\xe2\x82|\xe2"}},
      {std::string(300, 'x'), {run(126), run(126), run(48)}},
      {std::string(125, 'x') + "\nx", {run(125) + u"\r\n", u"x"}},
  };
  for (const auto& [text, expected] : cases) {
    fake_firmware firmware;
    write_console_utf8(text.c_str());
    EXPECT_EQ(firmware.writes, expected) << text;
  }
}

TEST(Console, PrintsAMessageByItsLevel) {
  const struct {
    int32_t threshold;
    const char* format;
    int32_t result;
    writes expected;
  } cases[] = {
      {7, LEVEL_INFO "%d", 2, {u"EFI stub: ", u"42"}},
      {7, LEVEL_DEBUG "%d", 0, {}},
      {10, LEVEL_DEBUG "%d", 2, {u"EFI stub: ", u"42"}},
      {4, LEVEL_WARNING "%d", 0, {}},
      {4, LEVEL_ERROR "", 0, {u"EFI stub: "}},
      {4, "%d", 2, {u"42"}},
      {4, "\001c%d", 2, {u"42"}},
      {4, "\0019%d", 4, {u"\001942"}},
  };
  for (const auto& [threshold, format, result, expected] : cases) {
    fake_firmware firmware;
    message_threshold = threshold;
    EXPECT_EQ(print_message(format, 42), result) << format;
    EXPECT_EQ(firmware.writes, expected) << format;
  }
}

TEST(Console, SaysWhenAMessageWasCut) {
  fake_firmware firmware;
  const std::string fits(255, 'x');
  EXPECT_EQ(print_message(LEVEL_INFO "%s", fits.c_str()), 255);
  EXPECT_EQ(print_message(LEVEL_INFO "%sy", fits.c_str()), -1);
  EXPECT_EQ(firmware.messages(), fits + fits + "[Message truncated]\n");
}

}  // namespace
