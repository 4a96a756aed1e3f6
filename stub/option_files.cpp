#include "stub/option_files.h"

#include <cstring>

#include "runtime/address.h"
#include "stub/command_line.h"
#include "stub/console.h"
#include "stub/memory.h"
#include "stub/volume.h"

namespace {

/// Holds exactly the pages that cover `size`.
struct load_buffer {
  uint32_t soft_limit;
  uint32_t hard_limit;
  uint32_t address = 0;
  uint32_t size = 0;
};

struct file_information {
  EFI_FILE_INFO fixed;
  file_name name;
};
static_assert(sizeof(file_information) == 592);

/// Moves past the next occurrence of the option that has anything at all after it.
bool skip_past_option(std::u16string_view& rest, std::u16string_view option) {
  for (; rest.size() > option.size(); rest.remove_prefix(1)) {
    if (memcmp(rest.data(), option.data(), option.size() * sizeof(char16_t)) == 0) {
      rest.remove_prefix(option.size());
      return true;
    }
  }
  return false;
}

void take_file_name(std::u16string_view& rest, file_name& name) {
  while (!rest.empty() && (rest.front() == u'\\' || rest.front() == u'/')) rest.remove_prefix(1);

  size_t length = 0;
  while (!rest.empty() && length < name.size() - 1) {
    const char16_t unit = rest.front();
    rest.remove_prefix(1);
    if (unit == u'\0' || unit == u' ' || unit == u'\n') break;
    name[length++] = unit;
  }
  name[length] = u'\0';
}

EFI_STATUS allocate_within_limits(const load_buffer& buffer, uint32_t size, uint32_t& address) {
  if (buffer.soft_limit < buffer.hard_limit) {
    const EFI_STATUS status = allocate_pages_below(size, address, buffer.soft_limit);
    if (status != EFI_OUT_OF_RESOURCES) return status;
  }
  return allocate_pages_below(size, address, buffer.hard_limit);
}

EFI_STATUS extend(load_buffer& buffer, uint64_t extra) {
  if (extra > UINT32_MAX - buffer.size) return EFI_OUT_OF_RESOURCES;
  const auto size = static_cast<uint32_t>(buffer.size + extra);

  if (pages_for(size) > pages_for(buffer.size)) {
    uint32_t address = 0;
    if (const auto status = allocate_within_limits(buffer, size, address); failed(status)) return status;
    if (buffer.size != 0) memcpy(pointer_to(address), pointer_to(buffer.address), buffer.size);
    release_page_range(buffer.size, buffer.address);
    buffer.address = address;
  }
  buffer.size = size;
  return EFI_SUCCESS;
}

EFI_STATUS read_exactly(EFI_FILE_PROTOCOL& file, uint32_t destination, uint32_t missing) {
  while (missing != 0) {
    UINTN count = missing;
    if (const auto status = file.Read(&file, &count, pointer_to(destination)); failed(status)) return status;
    // A file that has shrunk would be read for ever.
    if (count == 0 || count > missing) return EFI_LOAD_ERROR;
    destination += count;
    missing -= count;
  }
  return EFI_SUCCESS;
}

EFI_STATUS append_open_file(EFI_FILE_PROTOCOL& file, load_buffer& buffer) {
  file_information information;
  UINTN room = sizeof information;
  if (const auto status = file.GetInfo(&file, &EFI_FILE_INFO_ID, &room, &information); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to get file info\n");
    return status;
  }

  const uint32_t offset = buffer.size;
  if (const auto status = extend(buffer, information.fixed.FileSize); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to allocate memory for files\n");
    return status;
  }

  const EFI_STATUS status = read_exactly(file, buffer.address + offset, buffer.size - offset);
  if (failed(status)) print_message(LEVEL_ERROR "ERROR: Failed to read file\n");
  return status;
}

EFI_STATUS append_file_on_volume(EFI_FILE_PROTOCOL& root, file_name& name, load_buffer& buffer) {
  // Only now, since in device-path text a slash separates the nodes.
  for (char16_t* unit = name.data(); *unit != u'\0'; ++unit) {
    if (*unit == u'/') *unit = u'\\';
  }

  EFI_FILE_PROTOCOL* file = nullptr;
  if (const auto status = root.Open(&root, &file, name.data(), EFI_FILE_MODE_READ, 0); failed(status)) {
    print_message(LEVEL_ERROR "ERROR: Failed to open file: %ls\n", name.data());
    return status;
  }
  const EFI_STATUS status = append_open_file(*file, buffer);
  ignore_status(file->Close(file));
  return status;
}

EFI_STATUS append_file(const EFI_LOADED_IMAGE_PROTOCOL& image, file_name& name, load_buffer& buffer) {
  EFI_FILE_PROTOCOL* root = nullptr;
  if (const auto status = open_volume_for(image, name, root); failed(status)) return status;
  const EFI_STATUS status = append_file_on_volume(*root, name, buffer);
  ignore_status(root->Close(root));
  return status;
}

EFI_STATUS append_named_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option, load_buffer& buffer) {
  const char16_t* options = image.LoadOptions;
  uint32_t options_size = image.LoadOptionsSize;
  load_options_hook(&options, &options_size);

  for (std::u16string_view rest = load_option_units(options, options_size); skip_past_option(rest, option);) {
    file_name name;
    take_file_name(rest, name);
    if (const auto status = append_file(image, name, buffer); failed(status)) return status;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view option, uint32_t soft_limit,
                             uint32_t hard_limit, uint32_t* address, uint32_t* size) {
  if (address == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;

  load_buffer buffer = {soft_limit, hard_limit};
  if (const auto status = append_named_files(image, option, buffer); failed(status)) {
    release_page_range(buffer.size, buffer.address);
    return status;
  }
  *address = buffer.address;
  *size = buffer.size;
  return buffer.size != 0 ? EFI_SUCCESS : EFI_NOT_READY;
}
