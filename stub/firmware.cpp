#include "stub/firmware.h"

EFI_SYSTEM_TABLE* firmware_system_table = nullptr;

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
