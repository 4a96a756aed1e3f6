#include "stub/entry.h"

#include "stub/boot_sequence.h"
#include "stub/command_line.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "stub/options.h"
#include "stub/placement.h"

namespace {

/// Its options apply when the load options give none.
constexpr char default_command_line[] = "";

EFI_STATUS load_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, const char*& command_line) {
  int32_t size = 0;
  char* const line = build_command_line(image, size);
  if (line == nullptr) {
    print_message(LEVEL_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
    return EFI_OUT_OF_RESOURCES;
  }

  EFI_STATUS status = *line == '\0' ? apply_command_line_options(default_command_line) : EFI_SUCCESS;
  if (succeeded(status) && size > 0) status = apply_command_line_options(line);
  if (failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to parse options\n");
    free_pool(line);
    return status;
  }
  command_line = line;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS uefi_image_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table) {
  firmware_system_table = system_table;
  if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;

  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  if (const auto status = handle_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, image); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to get loaded image protocol\n");
    return status;
  }

  const char* command_line = nullptr;
  if (const auto status = load_command_line(*image, command_line); failed(status)) return status;
  print_message(LEVEL_INFO "Booting Kovra Kernel...\n");

  kernel_placement kernel = {};
  if (const auto status = place_kernel_image(kernel, *image, image_handle); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to relocate kernel\n");
    return status;
  }
  const EFI_STATUS status = run_boot_sequence(image_handle, *image, kernel.image_address, command_line);
  release_page_range(kernel.image_size, kernel.image_address);
  release_page_range(kernel.reserve_size, kernel.reserve_addr);
  return status;
}
