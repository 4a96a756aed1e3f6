#pragma once

#include <cstdint>

/// Makes the first `code_size` bytes of a region read-only and executable, and the rest not executable, if the
/// firmware offers that. A failure is a warning, and what was changed before it stays.
void protect_image_memory(uint32_t start, uint32_t size, uint32_t code_size);
