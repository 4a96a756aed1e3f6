// Load options through the command line, its options and the search for files, to the kernel.

#include <libfdt.h>

#include "tests/fake/devices.h"
#include "tests/fake/storage.h"

// Hands the raw input to the fake firmware as the load options, boots against two volumes, a valid
// empty tree and three display modes, and reads bootargs back from the tree the kernel got. A
// failed boot passes, and so does a missing property. The length counts the terminator, so 1024
// means 1023 characters, and comparing it with strlen also catches a NUL in the middle.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fake_firmware firmware;
  firmware.image.LoadOptions = static_cast<char16_t*>(firmware.memory.place({data, data + size}));
  firmware.image.LoadOptionsSize = static_cast<uint32_t>(size);

  bytes tree(128, '\0');
  fdt_create_empty_tree(tree.data(), static_cast<int>(tree.size()));
  add_boot_volume({{u"a", {bytes(3000, 'a')}}, {u"t", {tree}}, {u"e", {}}});
  add_second_volume({{u"b", {"b"}}});
  add_display({mode_of(640, 480, 0), mode_of(800, 600, 1), mode_of(1, 2, 2, {1, 2, 4, 0})});
  if (failed(firmware.boot())) return 0;

  const void* const given = firmware.kernel->tree.data();
  int length = 0;
  const auto* const line =
      static_cast<const char*>(fdt_getprop(given, fdt_path_offset(given, "/chosen"), "bootargs", &length));
  require(line == nullptr ||
              (length <= 1024 && strlen(line) + 1 == static_cast<size_t>(length) && strchr(line, '\n') == nullptr),
          "the command line is not one line of at most 1023 bytes");
  return 0;
}
