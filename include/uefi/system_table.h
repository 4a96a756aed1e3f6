// The system table and the services behind it. A service that the stub never calls is an untyped slot, and each table
// ends with the last one that it does.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/memory.h"
#include "uefi/text_console.h"

struct EFI_TABLE_HEADER {
  uint64_t Signature;
  uint32_t Revision;
  uint32_t HeaderSize;
  uint32_t CRC32;
  uint32_t Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

inline constexpr uint32_t EVT_TIMER = 0x80000000;
enum EFI_TIMER_DELAY : uint32_t { TimerRelative = 2 };
enum EFI_LOCATE_SEARCH_TYPE : uint32_t { ByProtocol = 2 };

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* RaiseTPL;
  void* RestoreTPL;
  EFI_STATUS(*AllocatePages)
  (EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages, EFI_PHYSICAL_ADDRESS* Memory);
  EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);
  EFI_STATUS(*GetMemoryMap)
  (UINTN* MemoryMapSize, EFI_MEMORY_DESCRIPTOR* MemoryMap, UINTN* MapKey, UINTN* DescriptorSize,
   uint32_t* DescriptorVersion);
  EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE PoolType, UINTN Size, void** Buffer);
  EFI_STATUS (*FreePool)(void* Buffer);
  EFI_STATUS(*CreateEvent)
  (uint32_t Type, UINTN NotifyTpl, void* NotifyFunction, void* NotifyContext, EFI_EVENT* Event);
  EFI_STATUS (*SetTimer)(EFI_EVENT Event, EFI_TIMER_DELAY Type, uint64_t TriggerTime);
  EFI_STATUS (*WaitForEvent)(UINTN NumberOfEvents, EFI_EVENT* Event, UINTN* Index);
  void* SignalEvent;
  EFI_STATUS (*CloseEvent)(EFI_EVENT Event);
  void* CheckEvent;
  void* InstallProtocolInterface;
  void* ReinstallProtocolInterface;
  void* UninstallProtocolInterface;
  EFI_STATUS (*HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface);
  void* Reserved;
  void* RegisterProtocolNotify;
  EFI_STATUS(*LocateHandle)
  (EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol, void* SearchKey, UINTN* BufferSize, EFI_HANDLE* Buffer);
  EFI_STATUS(*LocateDevicePath)
  (const EFI_GUID* Protocol, const EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* Device);
  EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID* Guid, void* Table);
  void* LoadImage;
  void* StartImage;
  void* Exit;
  void* UnloadImage;
  EFI_STATUS (*ExitBootServices)(EFI_HANDLE ImageHandle, UINTN MapKey);
  void* GetNextMonotonicCount;
  EFI_STATUS (*Stall)(UINTN Microseconds);
  void* SetWatchdogTimer;
  void* ConnectController;
  EFI_STATUS (*DisconnectController)(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle, EFI_HANDLE ChildHandle);
  void* OpenProtocol;
  void* CloseProtocol;
  void* OpenProtocolInformation;
  void* ProtocolsPerHandle;
  void* LocateHandleBuffer;
  EFI_STATUS (*LocateProtocol)(const EFI_GUID* Protocol, void* Registration, void** Interface);
};
ASSERT_OFFSET(EFI_BOOT_SERVICES, AllocatePages, 32);
ASSERT_OFFSET(EFI_BOOT_SERVICES, CloseEvent, 68);
ASSERT_OFFSET(EFI_BOOT_SERVICES, HandleProtocol, 88);
ASSERT_OFFSET(EFI_BOOT_SERVICES, LocateHandle, 100);
ASSERT_OFFSET(EFI_BOOT_SERVICES, ExitBootServices, 128);
ASSERT_OFFSET(EFI_BOOT_SERVICES, Stall, 136);
ASSERT_OFFSET(EFI_BOOT_SERVICES, DisconnectController, 148);
ASSERT_OFFSET(EFI_BOOT_SERVICES, LocateProtocol, 172);

constexpr EFI_GUID EFI_GLOBAL_VARIABLE = make_guid("8be4df61-93ca-11d2-aa0d-00e098032b8c");
inline constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 0x1;

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* GetTime;
  void* SetTime;
  void* GetWakeupTime;
  void* SetWakeupTime;
  EFI_STATUS(*SetVirtualAddressMap)
  (UINTN MemoryMapSize, UINTN DescriptorSize, uint32_t DescriptorVersion, EFI_MEMORY_DESCRIPTOR* VirtualMap);
  void* ConvertPointer;
  EFI_STATUS(*GetVariable)
  (const char16_t* VariableName, const EFI_GUID* VendorGuid, uint32_t* Attributes, UINTN* DataSize, void* Data);
  void* GetNextVariableName;
  EFI_STATUS(*SetVariable)
  (const char16_t* VariableName, const EFI_GUID* VendorGuid, uint32_t Attributes, UINTN DataSize, const void* Data);
};
ASSERT_OFFSET(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 40);
ASSERT_OFFSET(EFI_RUNTIME_SERVICES, GetVariable, 48);
ASSERT_OFFSET(EFI_RUNTIME_SERVICES, SetVariable, 56);

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};
ASSERT_OFFSET(EFI_CONFIGURATION_TABLE, VendorTable, 16);
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 16 + sizeof(void*));

/// "IBI SYST"
inline constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x54535953'20494249;

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  const char16_t* FirmwareVendor;
  uint32_t FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConIn, 36);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConOut, 44);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, RuntimeServices, 56);
ASSERT_OFFSET(EFI_SYSTEM_TABLE, ConfigurationTable, 68);

/// The configuration table that is the firmware's flattened device tree.
constexpr EFI_GUID EFI_DTB_TABLE_GUID = make_guid("b1b621d5-f19c-41a5-830b-d9152c69aae0");

inline constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = make_guid("eb66918a-7eef-402a-842e-931d21c38ae9");

/// Firmware that lacks this table supports every runtime service.
struct EFI_RT_PROPERTIES_TABLE {
  uint16_t Version;
  uint16_t Length;
  uint32_t RuntimeServicesSupported;
};
ASSERT_OFFSET(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported, 4);
