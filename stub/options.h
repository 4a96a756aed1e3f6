// The options of the kernel's command line that are meant for the stub.
#pragma once

#include "uefi/base.h"

/// With its NUL.
inline constexpr uint32_t command_line_capacity = 1024;

extern bool opt_noinitrd;               ///< Load no initial RAM disk.
extern bool opt_novamap;                ///< Give the runtime services no virtual addresses.
extern bool opt_disable_early_pci_dma;  ///< Stop PCI bus masters before leaving boot services.

// Recorded, but they change nothing on this architecture.
extern bool opt_nokaslr;
extern bool opt_nochunk;
extern bool opt_efi_flag;

/// Sets the options above, `message_threshold` and `video_request`. The line itself, which may be null, is unchanged.
EFI_STATUS apply_command_line_options(const char* command_line);

bool efi_flag_is_clear();
