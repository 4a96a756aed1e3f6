#pragma once

#include "uefi/base.h"

/// The number appears in the warning about a failed measurement.
enum measured_event : uint32_t { MEASURE_INITRD = 0, MEASURE_LOAD_OPTIONS = 1 };

/// Hashes a block into PCR 9 and logs it as a tagged event. Without a TPM: EFI_UNSUPPORTED, and no message.
EFI_STATUS measure_into_pcr(uint32_t address, uint32_t length, measured_event event);
