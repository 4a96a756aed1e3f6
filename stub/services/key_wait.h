#pragma once

#include "uefi/text_console.h"

/// EFI_SUCCESS with the key, EFI_TIMEOUT, EFI_UNSUPPORTED without a console input, or the firmware's failure.
EFI_STATUS await_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key);
