#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using bytes = std::string;

bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const bytes& content);

/// A new, empty folder, which lasts until the program ends.
std::filesystem::path make_scratch_folder();

/// Little-endian values out of and into a run of bytes.
uint64_t number_at(const bytes& data, size_t offset, size_t width);
uint32_t word_at(const bytes& data, size_t offset);
bytes little_endian(uint64_t value, size_t width);
bytes words(const std::vector<uint32_t>& values);

/// As a device tree has them.
bytes big_endian(uint64_t value, size_t width);

std::string hex(uint64_t value);

/// Bytes that do not compress, and are the same each time.
bytes noise(size_t size, uint32_t seed = 1);
