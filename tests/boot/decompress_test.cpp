// The decompression driver, the XZ step and the halts, as built.

#include <gmock/gmock.h>

#include "tests/rig/stepper.h"
#include "tests/rig/xz_stream.h"

namespace {

namespace fs = std::filesystem;

const std::string out_of_memory = "XZ decompressor ran out of memory";
const std::string wrong_magic = "Input is not in the XZ format (wrong magic bytes)";
const std::string unsupported = "Input was encoded with settings that are not supported by this XZ decoder";
const std::string corrupt = "XZ-compressed data is corrupt";
const std::string decoded = "Uncompressing Kovra... done, booting the kernel.\n";

std::string halt(const std::string& message) { return "\n\n" + message + "\n\n -- System halted"; }
std::string refusal(const std::string& message) { return "Uncompressing Kovra..." + halt(message); }

/// Runs decompress_payload on any stream, and expects the console text and, on success, exactly the given output.
void expect_decoding(const bytes& stream, const std::string& console, const bytes& output = "",
                     uint32_t heap_size = 0x10000) {
  constexpr uint32_t input = 0x1000000, destination = 0x2000001, heap = 0x3000000;
  const auto input_end = static_cast<uint32_t>(input + stream.size());
  stepper cpu(probe_image(), 0);
  cpu.write(input, stream);
  cpu.write(cpu.at("global_offset_table"), words({input_end, cpu.at("heap_cursor"), input}));
  cpu.write(destination - 1, bytes(output.size() + 2, '\xff'));

  const stepper::outcome outcome = cpu.run(cpu.at("decompress_payload"), {destination, heap, heap + heap_size, 0});
  EXPECT_EQ(cpu.console, console);
  EXPECT_EQ(outcome, console == decoded ? stepper::outcome::returned : stepper::outcome::halted);
  EXPECT_EQ(cpu.read(cpu.at("heap_block_count"), 4), words({0})) << "blocks were not given back";
  if (console == decoded) EXPECT_TRUE(cpu.read(destination - 1, output.size() + 2) == '\xff' + output + '\xff');
}

/// Changes the dictionary size in the header of a stream's first block, whose only filter is LZMA2.
bytes with_dictionary_property(bytes stream, char property) {
  stream[16] = property;
  return stream.replace(20, 4, words({crc32(stream.substr(12, 8))}));
}

TEST(Decompress, DamagedPayloadHaltsTheBootWithItsMessage) {
  const boot_image& good = probe_image();
  const uint32_t start = good["compressed_payload"];
  const uint32_t end = good["payload_size_word"];
  const std::pair<uint32_t, std::string> cases[] = {{start, wrong_magic},
                                                    {start + 14, corrupt},
                                                    {(start + end) / 2, corrupt},
                                                    {end - 25, corrupt},
                                                    {end - 1, corrupt}};
  for (const auto& [offset, message] : cases) {
    boot_image image = good;
    image.file[offset] ^= 1;
    stepper cpu(image, 0x1000000);
    cpu.stop_at(0x8000);
    EXPECT_EQ(cpu.run(0x1000000), stepper::outcome::halted);
    EXPECT_EQ(cpu.console, refusal(message)) << "byte " << offset - start;
  }
}

TEST(Decompress, TheLibrarysOwnFilesDecodeOrAreRefused) {
  const auto expected_for = [](const std::string& name, const bytes& stream) {
    const auto names = [&name](std::initializer_list<const char*> parts) {
      return std::any_of(parts.begin(), parts.end(), [&](auto part) { return name.find(part) != std::string::npos; });
    };
    const bool other_check = stream[7] > 1;
    if (other_check || names({"unsupported", "delta", "arm64", "x86", "sparc", "bcj"})) return refusal(unsupported);
    // What is wrong with the last two kinds lies behind the first stream.
    if (names({"good", "bad-0cat", "bad-0pad"})) return decoded;
    return refusal(names({"header_magic"}) ? wrong_magic : corrupt);
  };
  int count = 0;
  for (const fs::path& file : fs::directory_iterator(fs::path(KOVRA_XZ_DIR) / "tests/files")) {
    if (file.extension() != ".xz") continue;
    SCOPED_TRACE(file.filename());
    const std::string expected = expected_for(file.filename(), read_file(file));
    expect_decoding(read_file(file), expected,
                    expected == decoded ? run_checked({"xz", "-dc", "--single-stream", file}) : "");
    ++count;
  }
  EXPECT_GT(count, 60);
}

TEST(Decompress, TakesEveryShapeOfTheSupportedStreams) {
  const bytes code = probe_image().file.substr(0x1000, 0x5003);
  const bytes data = code + noise(70'000) + code + bytes(1000, 'x');
  const command cases[] = {
      {"--check=crc32", "--arm", "--lzma2"},
      {"--check=none", "--arm=start=4096", "--lzma2=lc=0,lp=4,pb=4"},
      {"--check=crc32", "--lzma2=dict=4KiB,lc=4,pb=0"},
      {"--check=crc32", "--arm", "--lzma2=lc=2,lp=2", "--block-size=10001"},
      {"--check=crc32", "--arm", "--lzma2", "--block-size=50001", "--threads=2"},  // Sizes in the block headers
  };
  for (const command& options : cases) {
    SCOPED_TRACE(testing::PrintToString(options));
    expect_decoding(xz_compress(data, options) + "more", decoded, data);
  }
}

TEST(Decompress, DictionaryResetsWithinABlockStartTheHistoryAfresh) {
  // Odd lengths leave each reset unaligned, and within an instruction that the branch converter must see whole.
  const bytes code = probe_image().file.substr(0x2000, 4001);
  bytes chunks;
  for (const bytes& piece : {code, noise(101), code}) {
    chunks += xz_compress(piece, {"--format=raw", "--suffix=.xz", "--lzma2=lc=2,lp=2"});
    chunks.pop_back();  // The end marker
  }
  const fs::path file = make_scratch_folder() / "resets.xz";
  write_file(file, wrap_in_xz_stream(chunks + '\0', 2 * code.size() + 101, 26));
  expect_decoding(read_file(file), decoded, run_checked({"xz", "-dc", file}));
}

TEST(Decompress, KeepsToItsLimits) {
  const bytes data = noise(5000) + noise(5000);
  const bytes stream = xz_compress(data, {"--check=crc32", "--lzma2"});
  expect_decoding(with_dictionary_property(stream, 39), decoded, data);
  expect_decoding(with_dictionary_property(stream, 40), refusal(unsupported));
  expect_decoding(with_dictionary_property(stream, 0), refusal(corrupt));  // The match is beyond a 4 KiB dictionary.
  expect_decoding(xz_compress(data, {"--check=crc32", "--arm", "--arm", "--lzma2"}), refusal(unsupported));
  expect_decoding(xz_compress(data, {"--check=crc32", "--arm", "--lzma2"}).substr(0, 3001), refusal(corrupt));
  for (const uint32_t heap_size : {0, 1500, 2000, 2300, 20000}) {
    expect_decoding(stream, refusal(out_of_memory), "", heap_size);
  }
}

TEST(Decompress, FitsItsHeapAndStack) {
  const memory_use use = measure_memory_use(pack_image(probe_image().file));
  EXPECT_THAT(use.heap, testing::AllOf(testing::Gt(28'000U), testing::Lt(30U * 1024)));
  EXPECT_THAT(use.stack, testing::AllOf(testing::Gt(100U), testing::Lt(4096U)));
  std::cout << "heap " << use.heap << " bytes, stack " << use.stack << " bytes\n";
}

TEST(Halt, WorksBeforeTheFixUp) {
  const std::pair<const char*, const char*> cases[] = {{"__aeabi_uidiv", "Attempting division by 0!"},
                                                       {"halt_on_buffer_overflow", "detected buffer overflow"}};
  for (const auto& [routine, message] : cases) {
    stepper cpu(probe_image(), 0x1000000);
    EXPECT_EQ(cpu.run(cpu.at(routine), {1, 0}), stepper::outcome::halted);
    EXPECT_EQ(cpu.console, halt(message));
  }
}

}  // namespace
