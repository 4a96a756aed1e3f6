#pragma once

#include <cstdint>

/// Decodes the payload to `output`, working in [heap_start, heap_end). Returns 0 or halts.
extern "C" int32_t decompress_payload(uint32_t output, uint32_t heap_start, uint32_t heap_end, uint32_t machine_id);
