/*
 * Finds a display with a usable frame buffer, has the requested mode set on it and writes its
 * geometry and pixel layout into a record that is published as a configuration table. Installation
 * gives a zeroed record, which selection then fills in place. The mode is read only after the
 * video request was applied, since that may change it.
 */
#include "stub/services/graphics.h"

#include <span>

#include "stub/firmware.h"
#include "stub/services/graphics_mode.h"
#include "stub/services/pixel_format.h"

namespace {

/// The console splitter has the protocol too, for no display of its own; so a console device is preferred.
EFI_GRAPHICS_OUTPUT_PROTOCOL* choose_output(std::span<const EFI_HANDLE> handles, const EFI_GUID& protocol) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* first_usable = nullptr;
  for (EFI_HANDLE handle : handles) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL* output = nullptr;
    if (failed(handle_protocol(handle, protocol, output)) || !is_usable(output->Mode->Info->PixelFormat)) continue;

    void* marker = nullptr;
    // Only the presence of the console protocol matters; the marker itself is not used. If no
    // usable output has it, the first usable one is taken.
    if (succeeded(handle_protocol(handle, EFI_CONSOLE_OUT_DEVICE_GUID, marker))) return output;
    if (first_usable == nullptr) first_usable = output;
  }
  return first_usable;
}

EFI_PIXEL_BITMASK masks_of(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info) {
  if (info.PixelFormat == PixelBitMask) return info.PixelInformation;
  if (info.PixelFormat == PixelRedGreenBlueReserved8BitPerColor) return {0x0000ff, 0x00ff00, 0xff0000, 0xff000000};
  return {0xff0000, 0x00ff00, 0x0000ff, 0xff000000};
}

// For masks 0xf800, 0x07e0, 0x001f and 0 the sizes are 5, 6, 5 and 0, so a pixel has 16 bits. Bits
// that lie between two masks are not counted.
void describe_pixels(framebuffer_info& record, const EFI_PIXEL_BITMASK& masks) {
  get_mask_position_and_size(masks.RedMask, record.red_position, record.red_size);
  get_mask_position_and_size(masks.GreenMask, record.green_position, record.green_size);
  get_mask_position_and_size(masks.BlueMask, record.blue_position, record.blue_size);
  get_mask_position_and_size(masks.ReservedMask, record.reserved_position, record.reserved_size);
  record.bits_per_pixel =
      static_cast<uint16_t>(record.red_size + record.green_size + record.blue_size + record.reserved_size);
}

void describe_mode(framebuffer_info& record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info = *mode.Info;
  record.display_kind = framebuffer_kind_uefi;
  record.fixed_one = 1;

  // Must come before the line length, which needs bits_per_pixel: 1920 pixels per scan line at 32
  // bits give 7680 bytes, and 1080 such lines give 8294400.
  describe_pixels(record, masks_of(info));
  record.width = static_cast<uint16_t>(info.HorizontalResolution);
  record.height = static_cast<uint16_t>(info.VerticalResolution);
  record.line_bytes = static_cast<uint16_t>(info.PixelsPerScanLine * record.bits_per_pixel / 8);
  // Widened first, as two 16-bit factors would be multiplied as signed int and could overflow it.
  record.frame_bytes = uint32_t{record.line_bytes} * record.height;

  // A base of 0x180000000 is split into 0x80000000 and 1, and the extra flag then says that the
  // upper half counts.
  record.base_low = static_cast<uint32_t>(mode.FrameBufferBase);
  record.base_high = static_cast<uint32_t>(mode.FrameBufferBase >> 32);
  record.flags = framebuffer_flag_always | (record.base_high != 0 ? framebuffer_flag_base_high : 0);
}

EFI_STATUS select_with_list(framebuffer_info& record, const EFI_GUID& protocol, EFI_HANDLE* handles, uint32_t size) {
  if (const auto status = locate_handles(protocol, size, handles); failed(status)) return status;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* const output = choose_output({handles, size / sizeof(EFI_HANDLE)}, protocol);
  if (output == nullptr) return EFI_NOT_FOUND;

  apply_video_request(*output);
  describe_mode(record, *output->Mode);
  return EFI_SUCCESS;
}

}  // namespace

framebuffer_info* install_framebuffer_info() {
  framebuffer_info* record = nullptr;
  // Memory of this type is not free for general use when boot services end, so the record lasts
  // until the kernel has read it.
  if (failed(allocate_pool(EfiACPIReclaimMemory, sizeof *record, record))) return nullptr;
  *record = {};
  return succeeded(install_table_or_free(framebuffer_info_guid, record)) ? record : nullptr;
}

void remove_framebuffer_info(framebuffer_info* record) {
  if (record != nullptr) remove_and_free_table(framebuffer_info_guid, record);
}

EFI_STATUS select_graphics_mode(framebuffer_info& record, const EFI_GUID& protocol, uint32_t handles_size) {
  EFI_HANDLE* handles = nullptr;
  if (const auto status = allocate_pool(EfiLoaderData, handles_size, handles); failed(status)) return status;
  // The work is in a function of its own so that the list is freed whether it succeeds or fails.
  const EFI_STATUS status = select_with_list(record, protocol, handles, handles_size);
  free_pool(handles);
  return status;
}
