// Each function here owns one resource and calls the one above it. None returns unless the boot has failed.

#include "stub/hand_over.h"

#include "handover.h"
#include "runtime/address.h"
#include "runtime/text.h"
#include "stub/console.h"
#include "stub/device_tree.h"
#include "stub/entry_state.h"
#include "stub/exit_boot_services.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "stub/option_files.h"
#include "stub/options.h"
#include "stub/services/secure_boot.h"

using namespace std::string_view_literals;

namespace {

constexpr uint32_t tree_capacity = 2 * MiB;

struct boot_request {
  EFI_HANDLE image_handle;
  const EFI_LOADED_IMAGE_PROTOCOL& image;
  uint32_t image_address;
  const char* command_line;
};

/// Leaves `size` at 0 when there are none to load.
EFI_STATUS load_tree_files(const boot_request& request, uint32_t& address, uint32_t& size) {
  // A tree from a file carries no signature, and it can make the kernel do anything.
  if (get_secure_boot_state() != secure_boot_state::disabled) {
    if (request.command_line != nullptr && contains(request.command_line, "dtb=")) {
      print_message(LEVEL_ERROR "ERROR: Ignoring DTB from command line.\n");
    }
    return EFI_SUCCESS;
  }
  const EFI_STATUS status =
      load_option_files(request.image, u"dtb="sv, no_address_limit, no_address_limit, &address, &size);
  return status == EFI_NOT_READY ? EFI_SUCCESS : status;
}

source_tree choose_source(source_tree from_files) {
  if (from_files.size != 0) {
    print_message(LEVEL_INFO "Using DTB from command line\n");
    return from_files;
  }
  source_tree source;
  source.start = find_firmware_device_tree(source.size);
  print_message(source.start != nullptr ? LEVEL_INFO "Using DTB from configuration table\n"
                                        : LEVEL_INFO "Generating empty DTB\n");
  return source;
}

void exit_and_enter_kernel(const boot_request& request, handover_context& context) {
  if (failed(leave_boot_services(request.image_handle, context, write_memory_map_properties))) {
    print_message(LEVEL_ERROR "ERROR: Exit boot services failed.\n");
    return;
  }
  // The console has gone with boot services.
  if (!opt_novamap) install_runtime_map(*context.final_map, context.runtime_map, context.runtime_count);
  record_exit_state();
  enter_boot_path_from_uefi(request.image_address, address_of(context.device_tree),
                            device_tree_size(context.device_tree));
}

void boot_with_new_tree(const boot_request& request, source_tree source, handover_context& context) {
  uint32_t address = 0;
  if (failed(allocate_pages_below(tree_capacity, address, no_address_limit))) {
    print_message(LEVEL_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
    return;
  }
  if (build_device_tree(source, {pointer_to<uint8_t>(address), tree_capacity}, request.command_line)) {
    context.device_tree = pointer_to(address);
    exit_and_enter_kernel(request, context);
  } else {
    print_message(LEVEL_ERROR "ERROR: Unable to construct new device tree.\n");
  }
  release_page_range(tree_capacity, address);
}

void boot_with_source_tree(const boot_request& request, handover_context& context) {
  uint32_t files_address = 0;
  uint32_t files_size = 0;
  if (failed(load_tree_files(request, files_address, files_size))) {
    print_message(LEVEL_ERROR "ERROR: Failed to load device tree!\n");
    return;
  }
  const source_tree source = choose_source({pointer_to(files_address), files_size});
  print_message(LEVEL_INFO "Exiting boot services...\n");
  boot_with_new_tree(request, source, context);
  release_page_range(files_size, files_address);
}

EFI_STATUS boot_with_runtime_map(const boot_request& request) {
  handover_context context = {};
  if (const auto status = opt_novamap ? EFI_SUCCESS : allocate_runtime_map_buffer(context.runtime_map);
      failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
    return status;
  }
  boot_with_source_tree(request, context);
  if (!opt_novamap) free_pool(context.runtime_map.entries);
  return EFI_LOAD_ERROR;
}

}  // namespace

EFI_STATUS hand_over_to_kernel(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image, uint32_t image_address,
                               const char* command_line) {
  const EFI_STATUS status = boot_with_runtime_map({image_handle, image, image_address, command_line});
  print_message(LEVEL_ERROR "ERROR: Failed to update FDT and exit boot services\n");
  return status;
}
