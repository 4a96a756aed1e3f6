#include "stub/firmware.h"

#include <cstring>
#include <memory>

EFI_SYSTEM_TABLE* firmware_system_table = nullptr;

namespace {

EFI_STATUS deliver(EFI_STATUS status, void* pointer, out_pointer out) {
  if (failed(status)) pointer = nullptr;
  memcpy(std::assume_aligned<alignof(void*)>(out.address), &pointer, sizeof pointer);
  return status;
}

}  // namespace

const EFI_BOOT_SERVICES& boot_services() { return *firmware_system_table->BootServices; }

const EFI_RUNTIME_SERVICES& runtime_services() { return *firmware_system_table->RuntimeServices; }

EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, out_pointer block) {
  void* pointer = nullptr;
  const EFI_STATUS status = boot_services().AllocatePool(type, size, &pointer);
  return deliver(status, pointer, block);
}

EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, out_pointer interface) {
  void* pointer = nullptr;
  const EFI_STATUS status = boot_services().HandleProtocol(handle, &guid, &pointer);
  return deliver(status, pointer, interface);
}

EFI_STATUS locate_protocol(const EFI_GUID& guid, out_pointer interface) {
  void* pointer = nullptr;
  const EFI_STATUS status = boot_services().LocateProtocol(&guid, nullptr, &pointer);
  return deliver(status, pointer, interface);
}

EFI_STATUS locate_device(const EFI_DEVICE_PATH_PROTOCOL*& path, const EFI_GUID& guid, out_pointer interface) {
  EFI_HANDLE device = nullptr;
  const EFI_STATUS status = boot_services().LocateDevicePath(&guid, &path, &device);
  return succeeded(status) ? handle_protocol(device, guid, interface) : deliver(status, nullptr, interface);
}

EFI_STATUS locate_handles(const EFI_GUID& guid, UINTN& size, EFI_HANDLE* handles) {
  return boot_services().LocateHandle(ByProtocol, &guid, nullptr, &size, handles);
}

void free_pool(void* block) { ignore_status(boot_services().FreePool(block)); }

EFI_STATUS install_table_or_free(const EFI_GUID& guid, void* table) {
  const EFI_STATUS status = boot_services().InstallConfigurationTable(&guid, table);
  if (failed(status)) free_pool(table);
  return status;
}

void remove_and_free_table(const EFI_GUID& guid, void* table) {
  ignore_status(boot_services().InstallConfigurationTable(&guid, nullptr));
  free_pool(table);
}
