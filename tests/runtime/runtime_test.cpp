/*
 * Checks the character table and the number parser against lists of inputs with their expected
 * results, and names the input when one fails.
 */
#include <gtest/gtest.h>

#include "runtime/char_class.h"
#include "runtime/parse_number.h"

namespace {

// The values are sets of bits: 'F' has 0x41 and 'G' 0x01, so 0x40 marks the hexadecimal letters.
// Several cases sit on either side of a class's edge, such as '\r' and 0x0e.
TEST(CharClasses, FollowLatin1) {
  const std::pair<int, int> cases[] = {{0x00, 0x08}, {'\t', 0x28}, {'\r', 0x28}, {0x0e, 0x08}, {' ', 0xa0},
                                       {'/', 0x10},  {'9', 0x04},  {'F', 0x41},  {'G', 0x01},  {'f', 0x42},
                                       {'g', 0x02},  {0x7f, 0x08}, {0x9f, 0x00}, {0xa0, 0xa0}, {0xd7, 0x10},
                                       {0xde, 0x01}, {0xdf, 0x02}, {0xff, 0x02}};
  for (const auto& [byte, classes] : cases) EXPECT_EQ(char_class_table[byte], classes) << byte;
}

// Base 0 goes by the prefix: "0178" is octal, so it stops at the 8 with 15. A prefix with no digit
// after it counts as a plain zero in base 0, but as nothing read in base 16. Too large a number
// wraps: 2^64 + 1 gives 1.
TEST(ParseU64, ReadsAsFarAsTheBaseAllows) {
  const struct {
    const char* text;
    uint32_t base;
    uint64_t value;
    const char* rest;
  } cases[] = {
      {"123x", 0, 123, "x"},  {"0X1fg", 0, 31, "g"}, {"0178", 0, 15, "8"}, {"0xg", 0, 0, "xg"},
      {"0x10", 10, 0, "x10"}, {"0xFF", 16, 255, ""}, {"ff", 16, 255, ""},  {"12a", 10, 12, "a"},
      {"-1", 0, 0, "-1"},     {" 1", 10, 0, " 1"},   {"0x", 16, 0, "0x"},  {"18446744073709551617", 10, 1, ""},
  };
  for (const auto& [text, base, value, rest] : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parse_u64(text, &end, base), value) << text;
    EXPECT_STREQ(end, rest) << text;
  }
  // The end pointer may be null when the caller does not need the rest.
  EXPECT_EQ(parse_u64("7", nullptr, 10), 7U);
}

}  // namespace
