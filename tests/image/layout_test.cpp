/*
 * Packs kernels and compares the resulting file with layouts written out by hand: the leading
 * header and its extension table, the PE header, and the XZ payload. Each test takes the few
 * positions that vary, such as the end of the payload or a symbol's address, from the image itself
 * and derives the remaining numbers from them. The payload is also decoded with the host's xz, so
 * agreement does not rest on the project's own decoder.
 */
#include <gmock/gmock.h>

#include "tests/rig/image.h"

namespace {

// Exact multiples stay as they are: with a step of 0x1000, 0x1001 gives 0x2000 and 0x2000 stays
// 0x2000. The sum with the step must fit in 32 bits.
uint32_t round_up(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

TEST(Layout, HeaderAndExtensionTableTellABootLoaderTheSizes) {
  const boot_image image = pack_image(noise(5001), 0x38f48);
  const uint32_t table = word_at(image.file, 0x38);
  const auto file_size = static_cast<uint32_t>(image.file.size());
  constexpr uint32_t nop = 0xe1a00000;

  EXPECT_EQ(image.file.substr(0, 64), words({0xe2255a4d, 0xe2255a4d, nop, nop, nop, nop, nop, nop, 0xea0003f6,
                                             0x016f2818, 0, file_size, 0x04030201, 0x45454545, table, 0x40}));
  // The table's third word is a file offset, not a size. The word it leads to holds the unpacked
  // length, 5001 here, and must directly follow the XZ stream, whose last two bytes are "YZ".
  const uint32_t size_word = word_at(image.file, table + 8);
  EXPECT_EQ(image.file.substr(table, 28), words({6, 0x5a534c4b, size_word, 0x38f48, 0x8000, 0x10000, 0}));
  EXPECT_EQ(word_at(image.file, size_word), 5001U);
  EXPECT_EQ(image.file.substr(size_word - 2, 2), "YZ");

  // The data begins at the next 4 KiB boundary after the size word and fills the last 512 bytes of
  // the file. Everything in the gap must be zero.
  const uint32_t data = round_up(size_word + 4, 0x1000);
  EXPECT_GE(image.file.find_first_not_of('\0', size_word + 4), data);
  EXPECT_EQ(file_size, data + 512);
}

TEST(Layout, PeHeaderMapsTheFileToItselfAndClaimsTheHeap) {
  const boot_image& image = probe_image();
  const auto data = static_cast<uint32_t>(image.file.size() - 512);
  const uint32_t code_size = data - 0x1000;
  // The size in memory runs past the file's 512 bytes of data to cover the BSS and a further
  // 0x11000 bytes, rounded up to 0x200.
  const uint32_t data_size = round_up(image["bss_end"] + 0x1000 + 0x10000 - data, 0x200);

  const std::map<size_t, bytes> fields = {
      {0x40, "PE"},
      {0x44, words({0x000201c2})},
      {0x54, words({0x03060090, 0x1402010b, code_size, data_size})},
      {0x68, words({image["uefi_image_entry"], 0x1000, data, 0, 0x1000, 0x200, 0, 3})},
      {0x90, words({data + data_size, 0x1000, 0, 10})},
      {0xb4, words({6})},
      {0xe8, ".text"},
      {0xf0, words({code_size, 0x1000, code_size, 0x1000, 0, 0, 0, 0x60000020})},
      {0x110, ".data"},
      {0x118, words({data_size, data, 0x200, data, 0, 0, 0, 0xc0000040})},
  };
  // The first 0x40 bytes are copied from the image, as another test covers them. Beyond them,
  // whatever the map does not list is expected to be zero, so a stray value in an unlisted field
  // fails too.
  bytes expected = image.file.substr(0, 0x40) + bytes(0x138 - 0x40, '\0');
  for (const auto& [offset, value] : fields) expected.replace(offset, value.size(), value);
  for (size_t offset = 0x40; offset < expected.size(); offset += 4) {
    EXPECT_EQ(word_at(image.file, offset), word_at(expected, offset)) << "at " << hex(offset);
  }
}

TEST(Layout, PayloadIsOneBlockThatTheStockToolDecodes) {
  const boot_image& image = probe_image();
  const auto stream = make_scratch_folder() / "payload.xz";
  const uint32_t start = image["compressed_payload"];
  write_file(stream, image.file.substr(start, image["payload_size_word"] - start));

  EXPECT_TRUE(run_checked({"xz", "--decompress", "--stdout", stream}) == image.kernel);
  // In the robot listing, the two numbers after "file" count the streams and the blocks.
  EXPECT_THAT(run_checked({"xz", "--robot", "--list", "-vv", stream}),
              testing::AllOf(testing::HasSubstr("\nfile\t1\t1\t"), testing::HasSubstr("\tCRC32\t"),
                             testing::HasSubstr("--arm --lzma2=dict=32MiB")));
  EXPECT_LE(start, 69632U);
}

}  // namespace
