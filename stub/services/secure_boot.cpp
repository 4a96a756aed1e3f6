/*
 * Works out from firmware variables whether Secure Boot is in force. A missing SecureBoot variable
 * means disabled, while any other read failure gives `undetermined`, so that the caller can tell
 * the two apart. Once the variable reads as non-zero, setup mode or the loader's waiver can still
 * turn the result to disabled.
 */
#include "stub/services/secure_boot.h"

#include "stub/console.h"
#include "stub/firmware.h"

namespace {

constexpr EFI_GUID first_stage_loader_guid = make_guid("605dab50-e046-4300-abb6-3dd810dd8b23");

/// A longer variable fails to be read.
EFI_STATUS read_byte(const char16_t* name, const EFI_GUID& vendor, uint8_t& value, uint32_t* attributes = nullptr) {
  UINTN size = sizeof value;
  return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

// A failed read counts as not being in setup mode, so it cannot by itself turn the result to
// disabled.
bool is_in_setup_mode() {
  uint8_t setup_mode = 0;
  return succeeded(read_byte(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode)) && setup_mode == 1;
}

/// Only a volatile variable counts: that was set during this boot, while a stored one could be anybody's.
bool first_stage_loader_waives_checks() {
  uint8_t waived = 0;
  uint32_t attributes = 0;
  // Success is tested first, as the attributes mean nothing after a failed read.
  return succeeded(read_byte(u"MokSBStateRT", first_stage_loader_guid, waived, &attributes)) &&
         (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && waived == 1;
}

}  // namespace

secure_boot_state get_secure_boot_state() {
  uint8_t secure_boot = 0;
  const EFI_STATUS status = read_byte(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
  if (status == EFI_NOT_FOUND) return secure_boot_state::disabled;
  if (failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
    return secure_boot_state::undetermined;
  }

  if (is_in_setup_mode() || secure_boot == 0 || first_stage_loader_waives_checks()) return secure_boot_state::disabled;
  print_message(LEVEL_INFO "UEFI Secure Boot is enabled.\n");
  return secure_boot_state::enabled;
}
