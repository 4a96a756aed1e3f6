// Whatever the image's XZ step accepts, the host's stock liblzma must accept with the same bytes.

#include <dlfcn.h>
#include <lzma.h>

#include "boot/global_offset_table.h"
#include "boot/heap.h"
#include "boot/xz/decode.h"
#include "tests/fake/memory.h"
#include "tests/rig/xz_stream.h"

namespace {

constexpr size_t output_limit = 64 * 1024;

std::array<uint32_t, 256> crc32_table;
int live_blocks = 0;

/// Loaded apart, since our own build of the library has the same names.
auto stock_decoder() {
  static void* const symbol = dlsym(dlopen("liblzma.so.5", RTLD_NOW | RTLD_LOCAL), "lzma_stream_buffer_decode");
  require(symbol != nullptr && symbol != &lzma_stream_buffer_decode, "the host's liblzma is missing");
  return reinterpret_cast<decltype(&lzma_stream_buffer_decode)>(symbol);
}

/// What LZMA2 chunks say that they decode to.
size_t declared_size(const bytes& chunks) {
  const auto size_field = [&](size_t at) { return (number_at(chunks, at, 1) << 8 | number_at(chunks, at + 1, 1)) + 1; };
  size_t total = 0;
  for (size_t at = 0; at + 5 <= chunks.size() && chunks[at] != 0;) {
    const uint64_t control = number_at(chunks, at, 1);
    const bool is_compressed = control >= 0x80;
    total += size_field(at + 1) + (is_compressed ? (control & 0x1f) << 16 : 0);
    at += is_compressed ? 5 + static_cast<size_t>(control >= 0xc0) + size_field(at + 3) : 3 + size_field(at + 1);
  }
  return total;
}

/// Mutations seldom survive the container's checksums, so an input that begins with a dictionary size is taken for
/// bare LZMA2 data and given a container that fits.
bytes as_stream(const bytes& input) {
  if (input.empty() || static_cast<uint8_t>(input[0]) > 20) return input;
  return wrap_in_xz_stream(input.substr(1), declared_size(input.substr(1)), input[0]);
}

}  // namespace

// The heap is the sanitizer's here, which guards each block by itself.
address_slots global_offset_table = {.crc32_table = &crc32_table};

void* allocate_from_heap(int32_t size) {
  ++live_blocks;
  return malloc(size);
}

void release_to_heap(void* block) {
  --live_blocks;
  free(block);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bytes wrapped = as_stream({data, data + size});
  const std::vector<uint8_t> stream(wrapped.begin(), wrapped.end());

  std::vector<uint8_t> ours(output_limit);
  const char* const failure = decode_xz_stream(stream, ours);
  require(live_blocks == 0, "a heap block was not given back");
  require(failure == nullptr || failure[0] != 'B', "the decoder reports a bug in itself");
  if (failure != nullptr) return 0;

  std::vector<uint8_t> theirs(output_limit);
  uint64_t memory_limit = UINT64_MAX;
  size_t read = 0;
  size_t written = 0;
  const lzma_ret verdict = stock_decoder()(&memory_limit, LZMA_TELL_UNSUPPORTED_CHECK, nullptr, stream.data(), &read,
                                           stream.size(), theirs.data(), &written, theirs.size());
  require(verdict == LZMA_OK && ours == theirs, "stock liblzma disagrees");
  return 0;
}
