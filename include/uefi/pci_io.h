#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = make_guid("4cf5b200-68b8-4ca5-9eec-b23e3f50029a");

enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t { EfiPciIoWidthUint16 = 1 };

struct EFI_PCI_IO_PROTOCOL;

using EFI_PCI_IO_PROTOCOL_CONFIG = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL* This, EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                                  uint32_t Offset, UINTN Count, void* Buffer);

struct EFI_PCI_IO_PROTOCOL {
  void* PollMem;
  void* PollIo;
  void* Mem[2];
  void* Io[2];
  struct {
    EFI_PCI_IO_PROTOCOL_CONFIG Read;
    EFI_PCI_IO_PROTOCOL_CONFIG Write;
  } Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS(*GetLocation)
  (EFI_PCI_IO_PROTOCOL* This, UINTN* SegmentNumber, UINTN* BusNumber, UINTN* DeviceNumber, UINTN* FunctionNumber);
};
ASSERT_OFFSET(EFI_PCI_IO_PROTOCOL, Pci, 24);
ASSERT_OFFSET(EFI_PCI_IO_PROTOCOL, GetLocation, 56);
