#pragma once

#include "uefi/system_table.h"

/// Points the table at the fake firmware's boot services, runtime services and console.
void fill_system_table(EFI_SYSTEM_TABLE& table);
