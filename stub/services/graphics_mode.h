#pragma once

#include "uefi/graphics.h"

/// Does what `video_request` asks of an output. What cannot be done is reported, and the current mode stays.
void apply_video_request(EFI_GRAPHICS_OUTPUT_PROTOCOL& output);
