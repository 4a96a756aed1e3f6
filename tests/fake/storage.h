// Where the fake firmware keeps files and a RAM disk.
#pragma once

#include "tests/fake/firmware.h"

struct fake_file {
  bytes content;
  std::optional<uint64_t> reported_size = {};
  uint32_t most_per_read = UINT32_MAX;
  uint32_t overstates_reads_by = 0;
};

using file_list = std::map<std::u16string, fake_file>;

/// Gives the device that the image came from a file system.
void add_boot_volume(const file_list& files);

/// Adds device-path-from-text, and a volume that the text "Disk()" leads to. After that, "/NAME" makes a file-path
/// node; or `node`, if given, follows as it is.
void add_second_volume(const file_list& files, const bytes& node = "");

bytes path_node(uint8_t type, uint8_t subtype, const bytes& data);

/// Offers a RAM disk through LoadFile2, having announced `extra` bytes more than it delivers.
void offer_initrd(const bytes& content, uint32_t extra = 0);
