// The yardstick: unmodified liblzma, with all the memory that it wants.

#include <lzma.h>

#include "bench/stock_layout.h"
#include "image_layout.h"
#include "runtime/address.h"

namespace {

uint32_t heap_cursor = STOCK_HEAP_ADDRESS;

}  // namespace

extern "C" void* malloc(size_t size) {
  void* const block = pointer_to(heap_cursor);
  heap_cursor += align_up(size, 8);
  return block;
}

extern "C" void free(void* /*block*/) {}

extern "C" void decode_with_stock_library(size_t stream_size) {
  uint64_t memory_limit = UINT64_MAX;
  size_t bytes_read = 0;
  size_t bytes_written = 0;
  if (lzma_stream_buffer_decode(&memory_limit, 0, nullptr, pointer_to<uint8_t>(STOCK_STREAM_ADDRESS), &bytes_read,
                                stream_size, pointer_to<uint8_t>(KERNEL_OFFSET), &bytes_written,
                                STOCK_PROGRAM_ADDRESS - KERNEL_OFFSET) != LZMA_OK) {
    __builtin_trap();
  }
}
