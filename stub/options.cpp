#include "stub/options.h"

#include <cstring>

#include "runtime/text.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/option_tokens.h"
#include "stub/services/video_option.h"

bool opt_noinitrd = false;
bool opt_novamap = false;
bool opt_disable_early_pci_dma = false;
bool opt_nokaslr = true;
bool opt_nochunk = false;
bool opt_efi_flag = false;

namespace {

void apply_efi_list(const char* list) {
  opt_nochunk = list_contains_item(list, "nochunk");
  if (list_contains_item(list, "novamap")) opt_novamap = true;
  opt_efi_flag = false;
  if (list_contains_item(list, "disable_early_pci_dma")) opt_disable_early_pci_dma = true;
  if (list_contains_item(list, "no_disable_early_pci_dma")) opt_disable_early_pci_dma = false;
  if (list_contains_item(list, "debug")) message_threshold = debug_threshold;
}

void apply_option(const char* parameter, const char* value) {
  if (equals(parameter, "nokaslr")) opt_nokaslr = true;
  if (equals(parameter, "quiet")) message_threshold = quiet_threshold;
  if (equals(parameter, "noinitrd")) opt_noinitrd = true;
  if (value == nullptr) return;

  constexpr const char* our_display = "efifb:";
  if (equals(parameter, "efi")) apply_efi_list(value);
  if (equals(parameter, "video") && has_prefix(value, our_display)) parse_video_option(value + strlen(our_display));
}

void apply_tokens(char* text) {
  for (text = skip_blanks(text); *text != '\0';) {
    const char* parameter = nullptr;
    const char* value = nullptr;
    text = take_next_param(text, parameter, value);
    if (equals(parameter, "--") && value == nullptr) return;
    apply_option(parameter, value);
  }
}

}  // namespace

EFI_STATUS apply_command_line_options(const char* command_line) {
  if (command_line == nullptr) return EFI_SUCCESS;

  // Splitting destroys the text, and the kernel is to get it whole.
  const auto length = static_cast<uint32_t>(strnlen(command_line, command_line_capacity - 1));
  char* copy = nullptr;
  if (const auto status = allocate_pool(EfiLoaderData, length + 1, copy); failed(status)) return status;
  memcpy(copy, command_line, length);
  copy[length] = '\0';

  apply_tokens(copy);
  free_pool(copy);
  return EFI_SUCCESS;
}

bool efi_flag_is_clear() { return !opt_efi_flag; }
