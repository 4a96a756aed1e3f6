// The way to the firmware, and typed forms of the services that take or give untyped pointers.
#pragma once

#include "uefi/system_table.h"

/// Valid from the entry point's first instruction on, also after boot services have ended.
extern EFI_SYSTEM_TABLE* firmware_system_table;

inline const EFI_BOOT_SERVICES& boot_services() { return *firmware_system_table->BootServices; }
inline const EFI_RUNTIME_SERVICES& runtime_services() { return *firmware_system_table->RuntimeServices; }

/// Calls a service that answers through a `void**`. The result is null after a failure, whatever the firmware left.
template <typename T, typename Service>
EFI_STATUS receive_pointer(T*& result, Service service) {
  void* pointer = nullptr;
  const EFI_STATUS status = service(&pointer);
  result = succeeded(status) ? static_cast<T*>(pointer) : nullptr;
  return status;
}

template <typename T>
EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, T*& block) {
  return receive_pointer(block, [&](void** out) { return boot_services().AllocatePool(type, size, out); });
}

template <typename Protocol>
EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, Protocol*& interface) {
  return receive_pointer(interface, [&](void** out) { return boot_services().HandleProtocol(handle, &guid, out); });
}

template <typename Protocol>
EFI_STATUS locate_protocol(const EFI_GUID& guid, Protocol*& interface) {
  return receive_pointer(interface, [&](void** out) { return boot_services().LocateProtocol(&guid, nullptr, out); });
}

/// Finds the protocol on the device that a path leads to, and leaves `path` at what remains of it.
template <typename Protocol>
EFI_STATUS locate_device(const EFI_DEVICE_PATH_PROTOCOL*& path, const EFI_GUID& guid, Protocol*& interface) {
  EFI_HANDLE device = nullptr;
  if (const auto status = boot_services().LocateDevicePath(&guid, &path, &device); failed(status)) return status;
  return handle_protocol(device, guid, interface);
}

/// Lists the handles that have a protocol. `size` is in bytes; with 0 the answer is only how many it would take.
inline EFI_STATUS locate_handles(const EFI_GUID& guid, UINTN& size, EFI_HANDLE* handles) {
  return boot_services().LocateHandle(ByProtocol, &guid, nullptr, &size, handles);
}

void free_pool(void* block);

/// Installs a pool block as a configuration table, or frees it.
EFI_STATUS install_table_or_free(const EFI_GUID& guid, void* table);

void remove_and_free_table(const EFI_GUID& guid, void* table);
