// Describes the boot display to the kernel.
#pragma once

#include "kernel_tables.h"

/// A zeroed record, installed as a configuration table; or null.
framebuffer_info* install_framebuffer_info();

/// Null does nothing.
void remove_framebuffer_info(framebuffer_info* record);

/// Picks one of the handles with the graphics protocol, whose list takes `handles_size` bytes, brings it into the
/// requested mode and fills in the record. EFI_NOT_FOUND when none has a frame buffer.
EFI_STATUS select_graphics_mode(framebuffer_info& record, const EFI_GUID& protocol, uint32_t handles_size);
