/*
 * Makes test inputs by running outside tools in scratch folders and reading back the files they
 * leave. The tools go through run_checked, so a failure throws with the tool's own output.
 * pack_image writes the kernel, packs it, then takes the symbols from the ELF file beside the
 * image.
 */
#include "tests/rig/image.h"

#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr size_t probe_size_word_offset = 4;

std::map<std::string, uint32_t> read_symbols(const fs::path& elf) {
  std::istringstream listing(run_checked({"arm-none-eabi-nm", "--defined-only", elf}));
  std::map<std::string, uint32_t> symbols;
  uint32_t value = 0;
  // A line holds value, kind and name, such as "00000040 T start", and the first failed extraction
  // ends the loop. An undefined symbol has no value and would end it early, so nm is told to leave
  // those out.
  for (std::string kind, name; listing >> std::hex >> value >> kind >> name;) symbols[name] = value;
  return symbols;
}

}  // namespace

uint32_t boot_image::operator[](const std::string& name) const {
  if (!symbols.contains(name)) throw std::runtime_error("the image has no symbol " + name);
  return symbols.at(name);
}

command pack_command(const std::string& kernel, const std::string& bss_size, const std::string& out,
                     const fs::path& link_arguments) {
  return {source_folder / "image/pack.py", "--link-arguments=" + link_arguments.string(), "--kernel=" + kernel,
          "--bss-size=" + bss_size, "--out=" + out};
}

boot_image pack_image(const bytes& kernel, uint32_t bss_size) {
  const fs::path folder = make_scratch_folder();
  write_file(folder / "kernel", kernel);
  run_checked(pack_command(folder / "kernel", hex(bss_size), folder / "image"));
  return {kernel, read_file(folder / "image"), read_symbols(folder / "image.elf")};
}

bytes probe_kernel(const bytes& appendix) {
  bytes kernel = read_file(target_folder / "tests/probe/probe.bin") + appendix;
  // The size is taken after the appendix is on: 0x210 bytes in all are stored as 10 02 00 00.
  return kernel.replace(probe_size_word_offset, 4, little_endian(kernel.size(), 4));
}

const boot_image& probe_image() {
  static const boot_image image = pack_image(probe_kernel());
  return image;
}

bytes xz_compress(const bytes& data, const command& options) {
  const fs::path folder = make_scratch_folder();
  write_file(folder / "data", data);
  command xz = {"xz", folder / "data"};
  // Options go between the program's name and the file. xz then replaces data with data.xz.
  xz.insert(xz.begin() + 1, options.begin(), options.end());
  run_checked(xz);
  return read_file(folder / "data.xz");
}

bytes compile_tree(const std::string& root_body, const std::string& reservations) {
  const fs::path folder = make_scratch_folder();
  write_file(folder / "tree.dts", "/dts-v1/;\n" + reservations + "\n/ {\n" + root_body + "\n};\n");
  run_checked({"dtc", "--quiet", "--out", folder / "tree.dtb", folder / "tree.dts"});
  return read_file(folder / "tree.dtb");
}
