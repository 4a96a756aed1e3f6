#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_RNG_PROTOCOL_GUID = make_guid("3152bca5-eade-433d-862e-c01cdc291f44");
constexpr EFI_GUID EFI_RNG_ALGORITHM_RAW = make_guid("e43176d7-b6e8-4827-b784-7ffdc4b68561");

struct EFI_RNG_PROTOCOL {
  void* GetInfo;
  EFI_STATUS (*GetRNG)(EFI_RNG_PROTOCOL* This, const EFI_GUID* RNGAlgorithm, UINTN RNGValueLength, uint8_t* RNGValue);
};
ASSERT_OFFSET(EFI_RNG_PROTOCOL, GetRNG, 4);
