#include "stub/services/video_option.h"

#include <cstring>

#include "runtime/char_class.h"
#include "runtime/parse_number.h"
#include "runtime/text.h"

video_mode_request video_request = {};

namespace {

bool take_word(const char*& cursor, const char* word) {
  if (!has_prefix(cursor, word)) return false;
  cursor += strlen(word);
  return true;
}

/// Keeps as many of the number's low bits as the field has.
template <typename T>
bool take_decimal(const char*& cursor, T& field) {
  if (!is_digit(*cursor)) return false;
  field = static_cast<T>(parse_u64(cursor, &cursor, 10));
  return true;
}

bool take_pixel_layout(const char*& cursor, video_mode_request& request) {
  if (take_word(cursor, "rgb")) {
    request.pixel_order = PIXEL_ORDER_RGB;
  } else if (take_word(cursor, "bgr")) {
    request.pixel_order = PIXEL_ORDER_BGR;
  } else {
    return take_decimal(cursor, request.bits_per_pixel);
  }
  return true;
}

bool take_resolution(const char*& cursor, video_mode_request& request) {
  request = {VIDEO_REQUEST_RESOLUTION, 0, 0, PIXEL_ORDER_ANY, 0};
  return take_decimal(cursor, request.mode_or_width) && take_word(cursor, "x") &&
         take_decimal(cursor, request.height) && (!take_word(cursor, "-") || take_pixel_layout(cursor, request));
}

bool take_request(const char*& cursor, video_mode_request& request) {
  if (take_word(cursor, "mode=")) {
    request.kind = VIDEO_REQUEST_MODE;
    request.mode_or_width = static_cast<uint32_t>(parse_u64(cursor, &cursor, detect_base));
  } else if (take_word(cursor, "auto")) {
    request.kind = VIDEO_REQUEST_AUTO;
  } else if (take_word(cursor, "list")) {
    request.kind = VIDEO_REQUEST_LIST;
  } else {
    return take_resolution(cursor, request);
  }
  return true;
}

}  // namespace

void parse_video_option(const char* items) {
  for (const char* cursor = items; *cursor != '\0'; cursor = next_item(cursor)) {
    video_mode_request request = video_request;
    if (take_request(cursor, request) && ends_item(*cursor)) video_request = request;
  }
}
