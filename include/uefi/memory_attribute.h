#pragma once

#include "uefi/memory.h"

constexpr EFI_GUID EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID = make_guid("f4560cf6-40ec-4b4a-a192-bf1d57d0b189");

struct EFI_MEMORY_ATTRIBUTE_PROTOCOL {
  EFI_STATUS(*GetMemoryAttributes)
  (EFI_MEMORY_ATTRIBUTE_PROTOCOL* This, EFI_PHYSICAL_ADDRESS BaseAddress, uint64_t Length, uint64_t* Attributes);
  EFI_STATUS(*SetMemoryAttributes)
  (EFI_MEMORY_ATTRIBUTE_PROTOCOL* This, EFI_PHYSICAL_ADDRESS BaseAddress, uint64_t Length, uint64_t Attributes);
  EFI_STATUS(*ClearMemoryAttributes)
  (EFI_MEMORY_ATTRIBUTE_PROTOCOL* This, EFI_PHYSICAL_ADDRESS BaseAddress, uint64_t Length, uint64_t Attributes);
};
ASSERT_OFFSET(EFI_MEMORY_ATTRIBUTE_PROTOCOL, ClearMemoryAttributes, 8);
