// Finds the volume that a file's name refers to.
#pragma once

#include <array>

#include "uefi/files.h"
#include "uefi/loaded_image.h"

/// Always ends in a NUL.
using file_name = std::array<char16_t, 256>;

/// Null until a lookup has succeeded.
extern EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* path_from_text_protocol;

/// Opens the volume that `name` describes as device-path text, and leaves in `name` the path on that volume.
/// A name that describes no volume is a path on the one that the image came from.
EFI_STATUS open_volume_for(const EFI_LOADED_IMAGE_PROTOCOL& image, file_name& name, EFI_FILE_PROTOCOL*& root);
