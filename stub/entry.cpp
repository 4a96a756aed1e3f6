#include <cstdint>

extern "C" uint32_t uefi_image_entry() {
  constexpr uint32_t EFI_UNSUPPORTED = 0x80000003;
  return EFI_UNSUPPORTED;
}
