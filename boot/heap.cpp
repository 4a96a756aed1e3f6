#include "boot/heap.h"

#include "boot/global_offset_table.h"
#include "runtime/address.h"

namespace {

constexpr uint32_t block_alignment = 8;

}  // namespace

void* allocate_from_heap(int32_t size) {
  if (size < 0) return nullptr;

  const address_slots& slots = global_offset_table;
  const uint32_t next_free = *slots.heap_cursor != 0 ? *slots.heap_cursor : *slots.heap_base;
  const auto block = align_up<uint64_t>(next_free, block_alignment);

  // A cursor that wrapped would look like free memory at the bottom of the address space.
  *slots.heap_cursor = saturate_to_u32(block + size);
  if (*slots.heap_cursor >= *slots.heap_limit) return nullptr;

  ++*slots.heap_block_count;
  return pointer_to(static_cast<uint32_t>(block));
}

void release_to_heap(void* /*block*/) {
  const address_slots& slots = global_offset_table;
  if (--*slots.heap_block_count == 0) *slots.heap_cursor = *slots.heap_base;
}
