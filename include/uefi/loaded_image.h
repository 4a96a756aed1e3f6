#pragma once

#include "uefi/system_table.h"

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = make_guid("5b1b31a1-9562-11d2-8e3f-00a0c969723b");

struct EFI_LOADED_IMAGE_PROTOCOL {
  uint32_t Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  void* Reserved;
  uint32_t LoadOptionsSize;     ///< In bytes.
  const char16_t* LoadOptions;  ///< May be null, and need not end in a NUL.
};
ASSERT_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle, 12);
ASSERT_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize, 24);
ASSERT_OFFSET(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions, 28);
