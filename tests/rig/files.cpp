/*
 * Moves whole files in and out of byte strings, hands out numbered scratch folders and converts
 * integers to and from bytes. A file that cannot be opened throws, so a case stops there instead
 * of working on empty data. The folders share one root, made at the first request and removed with
 * the program's statics. Both words and big_endian build on little_endian.
 */
#include "tests/rig/files.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct scratch_root {
  fs::path path;

  scratch_root() {
    std::string name = fs::temp_directory_path() / "kovra-XXXXXX";
    // mkdtemp replaces the six X's in place, so the name has to be writable and is the real path
    // only afterwards.
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
    path = name;
  }
  ~scratch_root() {
    std::error_code ignored;
    // An exception leaving a destructor would end the program, hence the error code.
    fs::remove_all(path, ignored);
  }
};

}  // namespace

bytes read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const bytes& content) {
  fs::create_directories(path.parent_path());
  if (!(std::ofstream(path, std::ios::binary) << content)) throw std::runtime_error("cannot write " + path.string());
}

fs::path make_scratch_folder() {
  static const scratch_root root;
  static int count = 0;
  fs::path folder = root.path / std::to_string(++count);
  fs::create_directory(folder);
  return folder;
}

// Starts at the last byte, which is the most significant: the bytes 34 12 at width 2 give 0x12,
// then 0x1234. Running past the end of the data throws, through at().
uint64_t number_at(const bytes& data, size_t offset, size_t width) {
  uint64_t value = 0;
  while (width-- > 0) value = value << 8 | static_cast<uint8_t>(data.at(offset + width));
  return value;
}

uint32_t word_at(const bytes& data, size_t offset) { return static_cast<uint32_t>(number_at(data, offset, 4)); }

bytes little_endian(uint64_t value, size_t width) {
  bytes result;
  for (; width > 0; --width, value >>= 8) result += static_cast<char>(value);
  return result;
}

bytes words(const std::vector<uint32_t>& values) {
  bytes result;
  for (const uint32_t value : values) result += little_endian(value, 4);
  return result;
}

bytes big_endian(uint64_t value, size_t width) {
  const bytes reversed = little_endian(value, width);
  return {reversed.rbegin(), reversed.rend()};
}

std::string hex(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

bytes noise(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  bytes result(size, '\0');
  for (char& byte : result) byte = static_cast<char>(generator());
  return result;
}
