// Tells the kernel how the firmware ran the processor.
#pragma once

#include "uefi/base.h"

/// Installs the table with its first half filled in. Refuses a processor that the kernel cannot run on.
EFI_STATUS record_entry_state();

/// Fills in the second half. Calls no firmware; record_entry_state must have succeeded.
void record_exit_state();
