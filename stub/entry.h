#pragma once

#include "uefi/system_table.h"

/// The PE entry point. Returns to the firmware only when the boot has failed.
extern "C" EFI_STATUS uefi_image_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table);
