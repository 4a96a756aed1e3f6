#include "boot/xz/decode.h"

#include <lzma.h>

#include "boot/heap.h"
#include "boot/xz/crc32.h"

namespace {

const char* describe(lzma_ret result) {
  switch (result) {
    case LZMA_OK:
      return nullptr;
    case LZMA_MEM_ERROR:
      return "XZ decompressor ran out of memory";
    case LZMA_FORMAT_ERROR:
      return "Input is not in the XZ format (wrong magic bytes)";
    case LZMA_OPTIONS_ERROR:
    case LZMA_UNSUPPORTED_CHECK:
      return "Input was encoded with settings that are not supported by this XZ decoder";
    case LZMA_DATA_ERROR:
    case LZMA_BUF_ERROR:
      return "XZ-compressed data is corrupt";
    default:
      return "Bug in the XZ decompressor";
  }
}

}  // namespace

// liblzma is compiled to call these two in place of malloc and free.
extern "C" void* allocate_for_liblzma(size_t size) { return allocate_from_heap(static_cast<int32_t>(size)); }

extern "C" void release_for_liblzma(void* block) {
  if (block != nullptr) release_to_heap(block);
}

const char* decode_xz_stream(std::span<const uint8_t> input, std::span<uint8_t> output) {
  build_crc32_table();

  uint64_t memory_limit = UINT64_MAX;
  size_t bytes_read = 0;
  size_t bytes_written = 0;
  // Without the flag, the library would silently skip an integrity check that it was built without.
  return describe(lzma_stream_buffer_decode(&memory_limit, LZMA_TELL_UNSUPPORTED_CHECK, nullptr, input.data(),
                                            &bytes_read, input.size(), output.data(), &bytes_written, output.size()));
}

int32_t decode_xz_buffer(std::span<const uint8_t> input, uint8_t* output, void (*error_hook)(const char* message)) {
  const size_t rest_of_address_space = UINTPTR_MAX - reinterpret_cast<uintptr_t>(output);
  const char* const failure = decode_xz_stream(input, {output, rest_of_address_space});
  if (failure == nullptr) return 0;
  error_hook(failure);
  return -1;
}
