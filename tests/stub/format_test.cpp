#include "stub/format.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace {

template <typename... Arguments>
std::string format(const char* pattern, Arguments... arguments) {
  char buffer[128];
  const int32_t length = format_buffer(buffer, pattern, arguments...);
  EXPECT_EQ(buffer[length], '\0') << pattern;
  return {buffer, static_cast<size_t>(length)};
}

TEST(Format, NumbersAgreeWithTheCLibrary) {
  std::mt19937_64 random(1);
  for (int round = 0; round < 50'000; ++round) {
    const auto pick = [&](std::initializer_list<const char*> choices) {
      return choices.begin()[random() % choices.size()];
    };
    const std::string modifier = pick({"", "hh", "h", "ll"});
    const std::string pattern = "%"s + pick({"", "-", "+", " ", "#", "0"}) + pick({"", "-", "+", " ", "#", "0"}) +
                                pick({"", "1", "7", "25"}) + pick({"", "", ".", ".1", ".6", ".23"}) + modifier +
                                pick({"d", "i", "u", "o", "x", "X"});
    // The one difference, a prefix on zero, has rows below.
    const uint64_t value = random() >> random() % 64 | (pattern.find('#') != std::string::npos ? 1 : 0);

    char expected[128];
    if (modifier == "ll") {
      snprintf(expected, sizeof expected, pattern.c_str(), value);
      ASSERT_EQ(format(pattern.c_str(), value), expected) << pattern;
    } else {
      snprintf(expected, sizeof expected, pattern.c_str(), static_cast<uint32_t>(value));
      ASSERT_EQ(format(pattern.c_str(), static_cast<uint32_t>(value)), expected) << pattern;
    }
  }
}

TEST(Format, FollowsItsOwnRulesWhereTheCLibraryDiffersOrIsSilent) {
  const std::pair<std::string, std::string> cases[] = {
      {format("%llu", UINT64_MAX), "18446744073709551615"},
      {format("%lld", INT64_MIN), "-9223372036854775808"},
      {format("%llo", UINT64_MAX), "1777777777777777777777"},
      {format("%lx %ld", 0xffffffffU, -1), "ffffffff -1"},
      {format("%#x|%#.0x|%#o|%#.0o", 0, 0, 0, 0), "0x0||0|0"},
      {format("%p %#p %.2p %012p", 0x1a, 0x1a, 0x1a, 0x1a), "0000001a 0x0000001a 1a 00000000001a"},
      {format("%05.*d|%05.*d|%*d|", -1, 42, 2, 42, -5, 42), "00042|   42|42   |"},
      {format("%05s|%-3c|%.1s|%.0c", "ab", 'x', "ab", 'y'), "   ab|x  |a|y"},
      {format("%s|%.5s|%.6s|%ls", nullptr, nullptr, nullptr, nullptr), "(null)||(null)|(null)"},
      {format("a%cb%lcc%lc", 0, 0, 0x20ac), "a\0bc\xe2\x82\xac"s},
      {format("100%%"), "100%"},
      {format("ab%5%cd"), "ab"},
      {format("a%zub"), "a"},
      {format("a%lllxb"), "a"},
      {format("a%"), "a"},
      {format("a%-"), "a"},
      {format("%7ls|", u"\xe9\xd83d\xde00"), " \xc3\xa9\xf0\x9f\x98\x80|"},
      {format("%.3ls|%.3ls|%.3ls", u"\xe9\xe9", u"\xd83d\xde00", u"\xd83dz"), "\xc3\xa9||"},
      {format("%.4ls|%ls", u"\xd83dz", u"\xdc00"), "\xef\xbf\xbdz|\xef\xbf\xbd"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(Format, CutsAtTheBufferButNeverWithinACharacter) {
  const struct {
    size_t room;
    const char16_t* text;
    int32_t length;
    std::string stored;
  } cases[] = {{0, u"abc", 3, "#####"},
               {1, u"abc", 3, "\0####"s},
               {4, u"abcdef", 6, "abc\0#"s},
               {4, u"ab\xe9", 4, "ab\0\0#"s},
               {4, u"a\xe9", 3, "a\xc3\xa9\0#"s}};
  for (const auto& [room, text, length, stored] : cases) {
    std::string buffer = "#####";
    EXPECT_EQ(format_buffer({buffer.data(), room}, "%ls", text), length);
    EXPECT_EQ(buffer, stored);
  }
}

}  // namespace
