#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

inline constexpr uint64_t EFI_FILE_MODE_READ = 1;

constexpr EFI_GUID EFI_FILE_INFO_ID = make_guid("09576e92-6d3f-11d2-8e39-00a0c969723b");

/// The part of fixed size; the FileName follows.
struct EFI_FILE_INFO {
  uint64_t Size;
  uint64_t FileSize;
  uint64_t PhysicalSize;
  uint8_t CreateTime[16];
  uint8_t LastAccessTime[16];
  uint8_t ModificationTime[16];
  uint64_t Attribute;
};
ASSERT_OFFSET(EFI_FILE_INFO, FileSize, 8);
static_assert(sizeof(EFI_FILE_INFO) == 80);

struct EFI_FILE_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS(*Open)
  (EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle, const char16_t* FileName, uint64_t OpenMode,
   uint64_t Attributes);
  EFI_STATUS (*Close)(EFI_FILE_PROTOCOL* This);
  void* Delete;
  EFI_STATUS (*Read)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, void* Buffer);
  void* Write;
  void* GetPosition;
  void* SetPosition;
  EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType, UINTN* BufferSize, void* Buffer);
};
ASSERT_OFFSET(EFI_FILE_PROTOCOL, Open, 8);
ASSERT_OFFSET(EFI_FILE_PROTOCOL, Read, 20);
ASSERT_OFFSET(EFI_FILE_PROTOCOL, GetInfo, 36);

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = make_guid("964e5b22-6459-11d2-8e39-00a0c969723b");

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root);
};
ASSERT_OFFSET(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume, 8);

constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID = make_guid("4006c0c1-fcb3-403e-996d-4a6c8724e06d");

struct EFI_LOAD_FILE2_PROTOCOL {
  EFI_STATUS(*LoadFile)
  (EFI_LOAD_FILE2_PROTOCOL* This, const EFI_DEVICE_PATH_PROTOCOL* FilePath, bool BootPolicy, UINTN* BufferSize,
   void* Buffer);
};
ASSERT_OFFSET(EFI_LOAD_FILE2_PROTOCOL, LoadFile, 0);
