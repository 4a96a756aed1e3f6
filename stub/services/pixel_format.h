#pragma once

#include <bit>

#include "uefi/graphics.h"

/// Whether the format has a frame buffer, without which the display is of no use once the firmware has gone.
constexpr bool is_usable(EFI_GRAPHICS_PIXEL_FORMAT format) { return format <= PixelBitMask; }

/// The lowest set bit, and the span from there to the highest. An empty mask gives 0 and 0.
constexpr void get_mask_position_and_size(uint32_t mask, uint8_t& position, uint8_t& size) {
  position = mask == 0 ? 0 : static_cast<uint8_t>(std::countr_zero(mask));
  size = static_cast<uint8_t>(std::bit_width(mask) - position);
}

constexpr uint32_t compute_color_depth(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK& masks) {
  if (format != PixelBitMask) return 32;
  uint8_t position = 0;
  uint8_t size = 0;
  get_mask_position_and_size(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask, position, size);
  return size;
}
