// The two hand-overs of a boot: from the UEFI stub to the boot path, and from the boot path to the kernel.
#pragma once

#include <cstdint>

/// r0 to r2 at the kernel's first instruction. The kernel starts in A32 state with the MMU and the data cache off: in
/// HYP mode if the image was started there, else in supervisor mode.
struct kernel_handoff {
  uint32_t zero;
  uint32_t machine_id;       ///< The boot loader's r1, or 0xffffffff under UEFI.
  uint32_t boot_parameters;  ///< Physical address of the device tree or the tag list.
};
static_assert(sizeof(kernel_handoff) == 12);

/// Decompresses the kernel to `kernel_address` and enters it with the given tree. Boot services must have ended.
extern "C" [[noreturn]] void enter_boot_path_from_uefi(uint32_t kernel_address, uint32_t tree_address,
                                                       uint32_t tree_size);
