#include <libfdt.h>

#include "boot/ram_start.h"
#include "tests/fake/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(fdt_header)) return 0;

  // A boot loader passes no length, so the header's has to be believed.
  std::vector<uint8_t> tree(data, data + size);
  if (fdt_totalsize(tree.data()) > size) fdt_set_totalsize(tree.data(), static_cast<uint32_t>(size));

  require(detect_ram_start(0x48000000, tree.data()) % 0x200000 == 0, "the start of RAM is not aligned");
  return 0;
}
