#pragma once

#include "uefi/base.h"

inline constexpr uint32_t EFI_PAGE_SIZE = 4096;

enum EFI_ALLOCATE_TYPE : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };

enum EFI_MEMORY_TYPE : uint32_t { EfiLoaderData = 2, EfiConventionalMemory = 7, EfiACPIReclaimMemory = 9 };

inline constexpr uint64_t EFI_MEMORY_XP = 0x4000;
inline constexpr uint64_t EFI_MEMORY_RO = 0x20000;
inline constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

/// In a memory map these lie as far apart as the firmware says, which may be more than their size.
struct EFI_MEMORY_DESCRIPTOR {
  EFI_MEMORY_TYPE Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  uint64_t VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;
};
ASSERT_OFFSET(EFI_MEMORY_DESCRIPTOR, PhysicalStart, 8);
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
