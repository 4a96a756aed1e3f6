/*
 * Turns the video request into a mode number and sets that mode on one output. Each way of
 * choosing, by number, by resolution or by size, falls back to the current mode, so there is a
 * number to go on with in every case and a mode is set only when it differs. The firmware's
 * descriptions are reduced to small summaries, which the choices compare. A request for a list
 * prints the modes and pauses, then leaves the mode as it is.
 */
#include "stub/services/graphics_mode.h"

#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/services/key_wait.h"
#include "stub/services/pixel_format.h"
#include "stub/services/video_option.h"

namespace {

constexpr uint32_t listing_pause_microseconds = 10'000'000;

/// What the choice of a mode depends on.
struct mode_summary {
  uint32_t width;
  uint32_t height;
  EFI_GRAPHICS_PIXEL_FORMAT format;
  uint32_t depth;
};

mode_summary summarise(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& info) {
  return {info.HorizontalResolution, info.VerticalResolution, info.PixelFormat,
          compute_color_depth(info.PixelFormat, info.PixelInformation)};
}

// QueryMode allocates the description and the caller owns it, so it is summarised and freed at
// once. On failure `mode` is left untouched.
bool query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& output, uint32_t number, mode_summary& mode) {
  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
  if (failed(output.QueryMode(&output, number, &size, &info))) return false;
  mode = summarise(*info);
  free_pool(info);
  return true;
}

/// False unless the mode is a usable one other than the current.
bool query_alternative(EFI_GRAPHICS_OUTPUT_PROTOCOL& output, uint32_t number, mode_summary& mode) {
  // The current mode is ruled out first, which saves a firmware call; the callers have already
  // weighed it from output.Mode->Info.
  return number != output.Mode->Mode && query_mode(output, number, mode) && is_usable(mode.format);
}

uint32_t choose_by_number(EFI_GRAPHICS_OUTPUT_PROTOCOL& output, uint32_t number) {
  if (number == output.Mode->Mode) return number;

  mode_summary mode = {};
  // Each test needs the one before it: only a number in range is queried, and only a queried mode
  // has a format to judge.
  if (number >= output.Mode->MaxMode) {
    print_message(LEVEL_ERROR "ERROR: Requested mode is invalid\n");
  } else if (!query_mode(output, number, mode)) {
    print_message(LEVEL_ERROR "ERROR: Couldn't get mode information\n");
  } else if (!is_usable(mode.format)) {
    print_message(LEVEL_ERROR "ERROR: Invalid PixelFormat\n");
  } else {
    return number;
  }
  return output.Mode->Mode;
}

// Width and height must match exactly, while a negative pixel order or a depth of 0 in the request
// accepts any. The depth includes reserved bits, and is 32 for every format but PixelBitMask.
bool matches_request(const mode_summary& mode) {
  return mode.width == video_request.mode_or_width && mode.height == video_request.height &&
         (video_request.pixel_order < 0 || int32_t{video_request.pixel_order} == mode.format) &&
         (video_request.bits_per_pixel == 0 || video_request.bits_per_pixel == mode.depth);
}

uint32_t choose_by_resolution(EFI_GRAPHICS_OUTPUT_PROTOCOL& output) {
  // The current mode wins over any other match, which avoids a needless switch.
  if (matches_request(summarise(*output.Mode->Info))) return output.Mode->Mode;

  for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
    mode_summary mode = {};
    if (query_alternative(output, number, mode) && matches_request(mode)) return number;
  }
  print_message(LEVEL_ERROR "ERROR: Couldn't find requested mode\n");
  return output.Mode->Mode;
}

// 1920x1080 (2073600 pixels) beats 1600x1200 (1920000) whatever their depths. An equal mode is not
// larger, so a tie keeps the one found earlier, starting with the current mode.
bool is_larger(const mode_summary& mode, const mode_summary& other) {
  const uint32_t area = mode.width * mode.height;
  const uint32_t other_area = other.width * other.height;
  return area > other_area || (area == other_area && mode.depth > other.depth);
}

uint32_t choose_largest(EFI_GRAPHICS_OUTPUT_PROTOCOL& output) {
  uint32_t best_number = output.Mode->Mode;
  mode_summary best = summarise(*output.Mode->Info);
  for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
    mode_summary mode = {};
    if (query_alternative(output, number, mode) && is_larger(mode, best)) {
      best_number = number;
      best = mode;
    }
  }
  return best_number;
}

const char* format_name(EFI_GRAPHICS_PIXEL_FORMAT format) {
  switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor:
      return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor:
      return "bgr";
    case PixelBitMask:
      return "";
    case PixelBltOnly:
      return "blt";
    default:
      return "xxx";
  }
}

/// Each line ends in the very words that would ask for its mode. They have no level, so "quiet" does not hide them.
void list_modes(EFI_GRAPHICS_OUTPUT_PROTOCOL& output) {
  print_message("Available graphics modes are 0-%u\n", output.Mode->MaxMode - 1);
  write_console_utf8("  * = current mode\n  - = unusable mode\n");
  for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
    mode_summary mode = {};
    if (!query_mode(output, number, mode)) continue;
    // A bit mask mode has no name and shows its depth, as in 1024x768-32. For the others the depth
    // is passed as 0, which a precision of 0 prints as nothing, as in 1024x768-bgr.
    print_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number, number == output.Mode->Mode ? '*' : ' ',
                  is_usable(mode.format) ? ' ' : '-', mode.width, mode.height, format_name(mode.format),
                  mode.format == PixelBitMask ? mode.depth : 0);
  }
}

void pause_for_reading() {
  write_console_utf8("\nPress any key to continue (or wait 10 seconds)\n");
  EFI_INPUT_KEY key = {};
  // A timeout is the normal end of the pause. Any other failure may come at once, so a stall of
  // the same length gives the time to read instead.
  if (const auto status = await_key_or_timeout(listing_pause_microseconds, key);
      failed(status) && status != EFI_TIMEOUT) {
    print_message(LEVEL_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
    ignore_status(boot_services().Stall(listing_pause_microseconds));
  }
}

uint32_t choose_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& output) {
  switch (video_request.kind) {
    case VIDEO_REQUEST_MODE:
      return choose_by_number(output, video_request.mode_or_width);
    case VIDEO_REQUEST_RESOLUTION:
      return choose_by_resolution(output);
    case VIDEO_REQUEST_AUTO:
      return choose_largest(output);
    default:
      // A request for a list ends here too.
      return output.Mode->Mode;
  }
}

}  // namespace

void apply_video_request(EFI_GRAPHICS_OUTPUT_PROTOCOL& output) {
  if (video_request.kind == VIDEO_REQUEST_LIST) {
    list_modes(output);
    pause_for_reading();
  }
  const uint32_t target = choose_mode(output);
  // Setting a mode clears the screen, so the current one is not set again.
  if (target != output.Mode->Mode && failed(output.SetMode(&output, target))) {
    print_message(LEVEL_ERROR "ERROR: Failed to set requested mode\n");
  }
}
