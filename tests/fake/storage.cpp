/*
 * Serves files, device paths and a RAM disk through structs that add their own state to the UEFI
 * protocols; the callbacks cast `self` back to reach it. OpenVolume gives a root handle, and Open
 * on that gives a file handle with its own read position, which lives until Close. For a path made
 * from text, LocateDevicePath matches the leading `disk_node` with the second volume's device. The
 * firmware owns volumes and RAM disks, so it must exist before they are added.
 */
#include "tests/fake/storage.h"

#include <cstring>
#include <utility>

#include "uefi/files.h"

using namespace std::string_literals;

namespace {

const bytes end_node = path_node(0x7f, 0xff, "");
const bytes disk_node = path_node(1, 4, "odd");  // Leaves the next node unaligned.

struct volume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  file_list files;
};

struct open_file : EFI_FILE_PROTOCOL {
  const volume* on;
  const fake_file* file;  ///< Null for the root.
  size_t position = 0;
};

EFI_FILE_PROTOCOL* make_handle(const volume* on, const fake_file* file);

EFI_STATUS Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const char16_t* name, uint64_t mode,
                uint64_t attributes) {
  const std::u16string units = name;
  BEGIN_CALL("Open " + std::string(units.begin(), units.end()));
  require(mode == 1 && attributes == 0, "not opened for reading");
  const volume* const on = static_cast<open_file*>(self)->on;
  if (!on->files.contains(units)) return EFI_NOT_FOUND;
  *opened = make_handle(on, &on->files.at(units));
  return EFI_SUCCESS;
}

EFI_STATUS Close(EFI_FILE_PROTOCOL* self) {
  // The protocol struct has no virtual destructor, so the delete must go through the real type.
  delete static_cast<open_file*>(self);
  --fake().open_handles;
  return fake().begin_call("Close");
}

// A file of 10 bytes with most_per_read 4 comes in parts of 4, 4, 2 and then 0. The overstatement
// goes into *size but not into `position`, so the next read goes on where the data really ended.
// The handle must be a file's, as the root's has none.
EFI_STATUS Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
  BEGIN_CALL("Read " + std::to_string(*size));
  auto& handle = *static_cast<open_file*>(self);
  const fake_file& file = *handle.file;
  const size_t count =
      file.content.copy(static_cast<char*>(buffer), std::min(*size, file.most_per_read), handle.position);
  handle.position += count;
  *size = static_cast<UINTN>(count + file.overstates_reads_by);
  return EFI_SUCCESS;
}

EFI_STATUS GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer) {
  BEGIN_CALL("GetInfo " + hex(type->Data1) + " " + std::to_string(*size));
  const fake_file& file = *static_cast<open_file*>(self)->file;
  memset(buffer, 0, *size);
  static_cast<EFI_FILE_INFO*>(buffer)->FileSize = file.reported_size.value_or(file.content.size());
  return EFI_SUCCESS;
}

EFI_FILE_PROTOCOL* make_handle(const volume* on, const fake_file* file) {
  ++fake().open_handles;
  return new open_file{{.Open = Open, .Close = Close, .Read = Read, .GetInfo = GetInfo}, on, file};
}

EFI_STATUS OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  BEGIN_CALL("OpenVolume");
  *root = make_handle(static_cast<volume*>(self), nullptr);
  return EFI_SUCCESS;
}

EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* make_volume(const file_list& files) {
  return &fake().own(volume{{0, OpenVolume}, files});
}

bytes file_node(std::u16string_view name) {
  // A name of one unit takes 2 bytes and its terminator 2 more, which makes a node of 8. Without
  // the s suffix the literal would end at its first zero and add nothing.
  return path_node(4, 4, bytes(reinterpret_cast<const char*>(name.data()), 2 * name.size()) + "\0\0"s);
}

bytes forced_node;

// The text "t" gives a file node and the end node, and "Disk()/t" puts disk_node before these. A
// forced node replaces all that follows disk_node, the end node included, so a test must bring its
// own.
bytes convert(std::u16string_view text) {
  if (!text.starts_with(u"Disk()")) return file_node(text) + end_node;
  if (!forced_node.empty()) return disk_node + forced_node;
  return disk_node + (text.starts_with(u"Disk()/") ? file_node(text.substr(7)) : "") + end_node;
}

EFI_DEVICE_PATH_PROTOCOL* ConvertTextToDevicePath(const char16_t* text) {
  if (failed(fake().begin_call("ConvertTextToDevicePath")) || *text == u'\0') return nullptr;
  void* const path = fake().memory.place(convert(text));
  // The block is the stub's to free, so the mark that `place` has cleared is set again.
  fake().memory.pool[path].is_the_stubs = true;
  return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
}

struct initrd_source : EFI_LOAD_FILE2_PROTOCOL {
  bytes content;
  uint32_t extra;
};

EFI_STATUS LoadFile(EFI_LOAD_FILE2_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* path, bool boot_policy, UINTN* size,
                    void* buffer) {
  BEGIN_CALL("LoadFile");
  require(!boot_policy && memcmp(path, end_node.data(), end_node.size()) == 0,
          "LoadFile with the wrong path or policy");
  const auto& source = *static_cast<initrd_source*>(self);
  // With 100 bytes of content and 8 extra, the probe announces 108; the read then delivers 100 and
  // sets *size to that.
  if (buffer == nullptr || *size < source.content.size()) {
    *size = static_cast<UINTN>(source.content.size() + source.extra);
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = static_cast<UINTN>(source.content.copy(static_cast<char*>(buffer), *size));
  return EFI_SUCCESS;
}

}  // namespace

// The length covers the 4 bytes of the header too: type 1, subtype 4 and "odd" give 01 04 07 00
// and the three letters.
bytes path_node(uint8_t type, uint8_t subtype, const bytes& data) {
  return little_endian(type, 1) + little_endian(subtype, 1) + little_endian(4 + data.size(), 2) + data;
}

void add_boot_volume(const file_list& files) {
  auto& device = *static_cast<fake_device*>(fake().image.DeviceHandle);
  device.protocols[guid_bytes(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)] = make_volume(files);
}

void add_second_volume(const file_list& files, const bytes& node) {
  static EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL from_text = {nullptr, ConvertTextToDevicePath};
  forced_node = node;
  fake().add_device(EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID, &from_text);
  fake().add_device(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, make_volume(files)).path = disk_node;
}

void offer_initrd(const bytes& content, uint32_t extra) {
  // LocateDevicePath takes this node off the path, which leaves LoadFile the bare end node that it
  // insists on.
  fake().add_device(EFI_LOAD_FILE2_PROTOCOL_GUID, &fake().own(initrd_source{{LoadFile}, content, extra})).path =
      path_node(4, 3, "\x27\xe4\x68\x55\xfc\x68\x3d\x4f\xac\x74\xca\x55\x52\x31\xcc\x68");
}
