#pragma once

#include <cstdint>

enum class secure_boot_state : uint32_t { undetermined = 1, disabled = 2, enabled = 3 };

/// Says on the console why, unless the answer is `disabled`.
secure_boot_state get_secure_boot_state();
