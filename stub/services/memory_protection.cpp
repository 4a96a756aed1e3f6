/*
 * Splits a region into read-only code and non-executable data through the firmware's memory
 * attribute protocol, and does nothing without it. `code_size` must not exceed `size`, or the
 * length of the data part would wrap.
 */
#include "stub/services/memory_protection.h"

#include "stub/console.h"
#include "stub/firmware.h"
#include "uefi/memory_attribute.h"

void protect_image_memory(uint32_t start, uint32_t size, uint32_t code_size) {
  EFI_MEMORY_ATTRIBUTE_PROTOCOL* memory = nullptr;
  if (failed(locate_protocol(EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID, memory))) return;

  uint64_t attributes = 0;
  if (const auto status = memory->GetMemoryAttributes(memory, start, size, &attributes); failed(status)) {
    print_message(LEVEL_WARNING "WARNING: Failed to retrieve memory attributes for image region: 0x%lx\n", status);
    return;
  }

  // Read-only comes first: firmware may refuse memory that is writable and executable at once.
  if (failed(memory->SetMemoryAttributes(memory, start, code_size, EFI_MEMORY_RO))) {
    print_message(LEVEL_WARNING "WARNING: Failed to remap code region read-only\n");
    return;
  }

  // The attributes read before any change tell which part is left to do. If the region was
  // non-executable, the data already is, and just the code must be made executable; otherwise the
  // code already is, and the data must be barred.
  if ((attributes & EFI_MEMORY_XP) != 0) {
    if (failed(memory->ClearMemoryAttributes(memory, start, code_size, EFI_MEMORY_XP))) {
      print_message(LEVEL_WARNING "WARNING: Failed to remap code region executable\n");
    }
  } else if (failed(memory->SetMemoryAttributes(memory, start + code_size, size - code_size, EFI_MEMORY_XP))) {
    print_message(LEVEL_WARNING "WARNING: Failed to remap data region non-executable\n");
  }
}
