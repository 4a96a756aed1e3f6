// The way to the firmware, and shorter forms of the services that are called from all over.
#pragma once

#include "uefi/system_table.h"

/// Valid from the entry point's first instruction on, also after boot services have ended.
extern EFI_SYSTEM_TABLE* firmware_system_table;

const EFI_BOOT_SERVICES& boot_services();
const EFI_RUNTIME_SERVICES& runtime_services();

/// Takes a typed pointer where a service wants a `void**`. It is null after a failure, whatever the firmware left.
struct out_pointer {
  template <typename T>
  out_pointer(T*& pointer) : address(&pointer) {}

  void* address;
};

EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, out_pointer block);
EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, out_pointer interface);
EFI_STATUS locate_protocol(const EFI_GUID& guid, out_pointer interface);

/// Finds the protocol on the device that a path leads to, and leaves `path` at what remains of it.
EFI_STATUS locate_device(const EFI_DEVICE_PATH_PROTOCOL*& path, const EFI_GUID& guid, out_pointer interface);

/// Lists the handles that have a protocol. `size` is in bytes; with 0 the answer is only how many it would take.
EFI_STATUS locate_handles(const EFI_GUID& guid, UINTN& size, EFI_HANDLE* handles);

void free_pool(void* block);

/// Installs a pool block as a configuration table, or frees it.
EFI_STATUS install_table_or_free(const EFI_GUID& guid, void* table);

void remove_and_free_table(const EFI_GUID& guid, void* table);
