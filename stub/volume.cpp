#include "stub/volume.h"

#include <algorithm>
#include <cstring>

#include "stub/console.h"
#include "stub/firmware.h"

EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* path_from_text_protocol = nullptr;

namespace {

EFI_STATUS open_volume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL& file_system, EFI_FILE_PROTOCOL*& root) {
  const EFI_STATUS status = file_system.OpenVolume(&file_system, &root);
  if (failed(status)) print_message(LEVEL_ERROR "ERROR: Failed to open volume\n");
  return status;
}

EFI_STATUS copy_path_name(const EFI_DEVICE_PATH_PROTOCOL* node, file_name& name) {
  if (node->Type != MEDIA_DEVICE_PATH || node->SubType != MEDIA_FILEPATH_DP) {
    print_message(LEVEL_WARNING "WARNING: Unexpected device path node type: (%x, %x)\n", node->Type, node->SubType);
    return EFI_LOAD_ERROR;
  }
  if (node->Length < sizeof *node) return EFI_LOAD_ERROR;

  const size_t units = std::min((node->Length - sizeof *node) / sizeof(char16_t), name.size() - 1);
  memcpy(name.data(), node + 1, units * sizeof(char16_t));
  name[units] = u'\0';
  return EFI_SUCCESS;
}

EFI_STATUS open_volume_on_path(const EFI_DEVICE_PATH_PROTOCOL* path, file_name& name, EFI_FILE_PROTOCOL*& root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* file_system = nullptr;
  if (failed(locate_device(path, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, file_system))) return EFI_NOT_FOUND;
  if (const auto status = copy_path_name(path, name); failed(status)) return status;
  return open_volume(*file_system, root);
}

EFI_STATUS open_volume_by_text(file_name& name, EFI_FILE_PROTOCOL*& root) {
  if (path_from_text_protocol == nullptr &&
      failed(locate_protocol(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, path_from_text_protocol))) {
    return EFI_UNSUPPORTED;
  }

  // LocateDevicePath refuses the null that text which is no path may give.
  EFI_DEVICE_PATH_PROTOCOL* const path = path_from_text_protocol->ConvertTextToDevicePath(name.data());
  const EFI_STATUS status = open_volume_on_path(path, name, root);
  if (path != nullptr) free_pool(path);
  return status;
}

EFI_STATUS open_image_volume(const EFI_LOADED_IMAGE_PROTOCOL& image, EFI_FILE_PROTOCOL*& root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs_proto = nullptr;
  if (const auto status = handle_protocol(image.DeviceHandle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, fs_proto);
      failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to handle fs_proto\n");
    return status;
  }
  return open_volume(*fs_proto, root);
}

}  // namespace

EFI_STATUS open_volume_for(const EFI_LOADED_IMAGE_PROTOCOL& image, file_name& name, EFI_FILE_PROTOCOL*& root) {
  const EFI_STATUS status = open_volume_by_text(name, root);
  return status == EFI_NOT_FOUND || status == EFI_UNSUPPORTED ? open_image_volume(image, root) : status;
}
