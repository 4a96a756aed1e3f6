// XZ streams that the stock tool will not make.
#pragma once

#include "tests/rig/files.h"

uint32_t crc32(const bytes& data);

/// A stream with no check around one block of LZMA2 data, which decodes to `size` bytes for the ARM branch converter.
bytes wrap_in_xz_stream(const bytes& lzma2, size_t size, uint8_t dictionary_property);
