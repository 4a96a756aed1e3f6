// What "video=efifb:..." asks of the graphics mode.
#pragma once

#include <cstdint>

enum video_request_kind : uint32_t {
  VIDEO_REQUEST_NONE = 0,
  VIDEO_REQUEST_MODE = 1,        ///< mode=NUMBER
  VIDEO_REQUEST_RESOLUTION = 2,  ///< WIDTHxHEIGHT, then perhaps -rgb, -bgr or -DEPTH
  VIDEO_REQUEST_AUTO = 3,        ///< auto: the largest mode
  VIDEO_REQUEST_LIST = 4,        ///< list: show the modes and keep the current one
};

/// Equal to the UEFI pixel formats that they select.
enum video_pixel_order : int32_t { PIXEL_ORDER_ANY = -1, PIXEL_ORDER_RGB = 0, PIXEL_ORDER_BGR = 1 };

struct video_mode_request {
  video_request_kind kind;
  uint32_t mode_or_width;
  uint32_t height;
  video_pixel_order pixel_order;
  uint8_t bits_per_pixel;  ///< 0 for any.
};

extern video_mode_request video_request;

/// Takes the comma-separated items after "efifb:". The last valid one decides; an invalid one changes nothing.
void parse_video_option(const char* items);
