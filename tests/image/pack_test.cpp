/*
 * Runs the real packing step, through make or through its command, and checks what it writes,
 * refuses or warns of. Successful runs are compared with pack_image or with the expected files
 * beside the output. Refusals are provoked by bad arguments, or by relinking with a spoiled source
 * file or link script through pack_spoiled. Each test works in a scratch folder of its own.
 */
#include <gmock/gmock.h>

#include <regex>

#include "tests/rig/image.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The names hold spaces, a quote, a dollar sign, parentheses and backticks, which make or the
// shell would expand or split if a recipe passed them on unquoted.
TEST(Pack, MakeImageDependsOnTheKernelsBytesAlone) {
  const fs::path folder = make_scratch_folder();
  const fs::path kernel = folder / "it's a $(kernel) `here`";
  const fs::path out = folder / "new folder/boot $image";
  const auto make_image = [&](const bytes& content, const std::string& bss_size) {
    write_file(kernel, content);
    // Both kernels get the same old time and have the same length, so on the second run the kernel
    // looks older than the image already there. Only a build that does not go by timestamps packs
    // the new content.
    fs::last_write_time(kernel, fs::last_write_time(source_folder / "Makefile") - std::chrono::hours(1));
    EXPECT_THAT(run_checked({"make", "-C", source_folder, "image", "KERNEL=" + kernel.string(),
                             "KERNEL_BSS_SIZE=" + bss_size, "OUT=" + out.string()}),
                HasSubstr("before the payload"));
    return read_file(out);
  };

  EXPECT_TRUE(make_image("first", "0x10") == pack_image("first", 16).file);
  // A leading zero does not mean octal: "010" has to give 10, not 8.
  EXPECT_TRUE(make_image("other", "010") == pack_image("other", 10).file);
  EXPECT_THAT(read_file(out.string() + ".map"), HasSubstr("boot_entry"));
  EXPECT_TRUE(read_file(out.string() + ".elf").starts_with("\177ELF"));
}

TEST(Pack, BadInputGetsOneErrorAndLeavesTheEarlierImage) {
  const fs::path folder = make_scratch_folder();
  const std::string kernel = folder / "kernel";
  const std::string out = folder / "image";
  write_file(kernel, "kernel");
  write_file(folder / "empty", "");
  write_file(out, "earlier");

  // Most cases aim at the file that already holds "earlier". The last one names that file as both
  // kernel and output, and 0x100000000 is the first value that no longer fits in 32 bits.
  const std::pair<command, const char*> cases[] = {
      {pack_command("", "0", out), "KERNEL must name"},
      {pack_command(folder / "missing", "0", out), "cannot read the kernel"},
      {pack_command(folder, "0", out), "cannot read the kernel"},
      {pack_command(folder / "empty", "0", out), "is empty"},
      {pack_command(kernel, "", out), "decimal or 0x"},
      {pack_command(kernel, "-1", out), "decimal or 0x"},
      {pack_command(kernel, "0x", out), "decimal or 0x"},
      {pack_command(kernel, "4k", out), "decimal or 0x"},
      {pack_command(kernel, "0x100000000", out), "32 bits"},
      {pack_command(kernel, "0", ""), "OUT must name"},
      {pack_command(kernel, "0", folder), "not a regular file"},
      {pack_command(out, "0", out), "destroy the kernel"},
  };
  for (const auto& [pack, complaint] : cases) {
    const auto [status, output] = run(pack);
    EXPECT_EQ(status, 1) << output;
    // The expression has to match the whole output, so a second line, such as a shell or compiler
    // message, fails the case as well.
    EXPECT_THAT(output, testing::MatchesRegex(std::string("error: [^\n]*") + complaint + "[^\n]*\n"));
    EXPECT_EQ(read_file(out), "earlier");
  }
}

TEST(Pack, WarnsOfAKernelTooLargeForUefi) {
  const fs::path folder = make_scratch_folder();
  for (const uint32_t excess : {0, 1}) {
    // The two sizes straddle the limit: 32 MiB less 20 KiB must pass without a warning, and one
    // byte more must bring it.
    write_file(folder / "kernel", bytes(0x2000000 - 0x5000 + excess, '\0'));
    const std::string output = run_checked(pack_command(folder / "kernel", "0", folder / "image"));
    EXPECT_EQ(output.find("warning:") != std::string::npos, excess != 0) << output;
  }
}

/// Packs with one more C file in the link, whose symbol `spoiler` is kept, and with one edit to the link script.
command_result pack_spoiled(const std::string& source, const std::string& from, const std::string& to) {
  const fs::path folder = make_scratch_folder();
  write_file(folder / "spoiler.c", source);
  run_checked({"arm-none-eabi-gcc", "-march=armv4", "-c", folder / "spoiler.c", "-o", folder / "spoiler.o"});

  std::string script = read_file(target_folder / "image/image.ld");
  // An empty `from` is found at position 0 and replaces nothing, which leaves the script
  // unchanged. A text that the script no longer contains makes replace() throw, so a stale case
  // cannot pass unnoticed.
  write_file(folder / "image.ld", script.replace(script.find(from), from.size(), to));
  // The dot stops at the end of a line, so this removes the original -T option and the rest of its
  // line, and the edited script takes its place. With -u the linker treats spoiler as referenced,
  // which keeps it in the link.
  const std::string arguments = std::regex_replace(read_file(link_arguments_file), std::regex("-T .*"), "");
  write_file(folder / "arguments", "-T " + (folder / "image.ld").string() + " " + arguments +
                                       (folder / "spoiler.o").string() + " -u spoiler");
  // The source file doubles as the kernel, since any file that is not empty will do here.
  return run(pack_command(folder / "spoiler.c", "0", folder / "image", folder / "arguments"));
}

TEST(Pack, RefusesAnImageThatCouldNotRun) {
  constexpr const char* harmless = "int spoiler = 1;";
  // Cases that leave out `from` and `to` spoil the image through the C source alone. The others
  // link the harmless variable and break the script instead.
  const struct {
    const char* complaint;
    const char* source;
    const char* from = "";
    const char* to = "";
  } cases[] = {
      {"in spoiler, outside the global offset table", "const char* spoiler = \"text\";"},
      {"in spoiler, outside the global offset table", "int value = 1; int* spoiler(void) { return &value; }"},
      {"outgrown its 512 bytes", "char spoiler[480] = {1};"},
      {"lies in the BSS", "int spoiler;"},
      {"static constructors", "__attribute__((constructor)) void spoiler(void) {}"},
      {"out of order", harmless, "KEEP(*(.boot.cache_enable))",
       "KEEP(*(.boot.uefi_entry)) KEEP(*(.boot.cache_enable))"},
      {"32-byte boundary", harmless, "boot_code_end = .;", "boot_code_end = .; hyp_trap_vectors = ALIGN(32) + 4;"},
  };
  // The harmless source with an unedited script has to pack. Otherwise the failures below could
  // come from the relinking itself and not from the spoiler.
  EXPECT_EQ(pack_spoiled(harmless, "", "").status, 0);
  for (const auto& [complaint, source, from, to] : cases) {
    const auto [status, output] = pack_spoiled(source, from, to);
    EXPECT_NE(status, 0) << complaint;
    EXPECT_THAT(output, HasSubstr(complaint));
  }
}

}  // namespace
