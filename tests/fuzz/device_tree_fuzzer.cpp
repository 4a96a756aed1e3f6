// A "dtb=" file through the hand-over.

#include <libfdt.h>
#include <sanitizer/asan_interface.h>

#include "runtime/address.h"
#include "tests/fake/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > EFI_PAGE_SIZE) return 0;
  fake_firmware firmware;
  firmware.set_load_options(u"quiet dtb=t");
  add_boot_volume({{u"t", {{data, data + size}}}});

  // The file goes to the last page of RAM. The rest of that page is the stub's too, but is no part of the tree.
  firmware.before_call = [size](const std::string& call) {
    const size_t used = std::max(size, sizeof(fdt_header));
    char* const page = pointer_to<char>(fake_ram_start + fake_ram_size - EFI_PAGE_SIZE);
    if (call == "Close") ASAN_POISON_MEMORY_REGION(page + used, EFI_PAGE_SIZE - used);
  };
  if (failed(firmware.boot())) {
    require(firmware.memory.held_pages().empty(), "pages are held after a failure");
    return 0;
  }

  const void* const tree = firmware.kernel->tree.data();
  require(fdt_check_header(tree) == 0 && fdt_totalsize(tree) == firmware.kernel->tree.size(),
          "the kernel's tree has a bad header");
  require(fdt_num_mem_rsv(tree) == 0, "the kernel's tree has reservations");
  require(fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), "kovra,uefi-system-table", nullptr) != nullptr,
          "the kernel's tree does not lead to the firmware");
  return 0;
}
