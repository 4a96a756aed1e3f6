#include "stub/initrd.h"

#include "runtime/address.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "stub/option_files.h"
#include "stub/options.h"
#include "stub/services/tpm_measure.h"
#include "uefi/files.h"

using namespace std::string_view_literals;

namespace {

constexpr struct {
  VENDOR_DEVICE_PATH vendor = {{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, sizeof vendor}, KOVRA_EFI_INITRD_MEDIA_GUID};
  EFI_DEVICE_PATH_PROTOCOL end = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, sizeof end};
} initrd_media_device_path;
static_assert(sizeof initrd_media_device_path == 24);

struct ram_disk {
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t allocated = 0;  ///< The firmware may deliver less than it announced.
  bool loaded = false;
};

/// EFI_NOT_FOUND leaves the way open for files.
EFI_STATUS load_from_firmware(uint32_t limit, ram_disk& disk) {
  const EFI_DEVICE_PATH_PROTOCOL* path = &initrd_media_device_path.vendor.Header;
  EFI_LOAD_FILE2_PROTOCOL* source = nullptr;
  if (const auto status = locate_device(path, EFI_LOAD_FILE2_PROTOCOL_GUID, source); failed(status)) return status;

  UINTN size = 0;
  if (source->LoadFile(source, path, false, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return EFI_LOAD_ERROR;
  if (const auto status = allocate_pages_below(size, disk.address, limit); failed(status)) return status;
  disk.allocated = size;
  if (failed(source->LoadFile(source, path, false, &size, pointer_to(disk.address)))) return EFI_LOAD_ERROR;

  disk.size = size;
  disk.loaded = true;
  print_message(LEVEL_INFO "Loaded initrd from KOVRA_EFI_INITRD_MEDIA_GUID device path\n");
  if (size != 0 && succeeded(measure_into_pcr(disk.address, size, MEASURE_INITRD))) {
    print_message(LEVEL_INFO "Measured initrd data into PCR 9\n");
  }
  return EFI_SUCCESS;
}

/// These are not measured, and attestation policies rely on that.
EFI_STATUS load_from_files(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit, uint32_t hard_limit,
                           ram_disk& disk) {
  if (image == nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = load_option_files(*image, u"initrd="sv, soft_limit, hard_limit, &disk.address, &disk.size);
  if (status == EFI_NOT_READY || status == EFI_UNSUPPORTED) return EFI_SUCCESS;
  if (failed(status)) return status;

  disk.allocated = disk.size;
  disk.loaded = true;
  print_message(LEVEL_INFO "Loaded initrd from command line option\n");
  return EFI_SUCCESS;
}

EFI_STATUS install_table(const ram_disk& disk, initrd_table** installed) {
  initrd_table* table = nullptr;
  if (const auto status = allocate_pool(EfiLoaderData, sizeof *table, table); failed(status)) return status;
  *table = {disk.address, disk.size};
  if (const auto status = install_table_or_free(KOVRA_EFI_INITRD_MEDIA_GUID, table); failed(status)) return status;

  if (installed != nullptr) *installed = table;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS obtain_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, uint32_t soft_limit, uint32_t hard_limit,
                         initrd_table** table) {
  if (opt_noinitrd) return EFI_SUCCESS;

  ram_disk disk;
  EFI_STATUS status = load_from_firmware(hard_limit, disk);
  if (status == EFI_NOT_FOUND) status = load_from_files(image, soft_limit, hard_limit, disk);
  if (disk.loaded) status = install_table(disk, table);

  if (failed(status)) {
    release_page_range(disk.allocated, disk.address);
    print_message(LEVEL_ERROR "ERROR: Failed to load initrd: 0x%lx\n", status);
  }
  return status;
}
