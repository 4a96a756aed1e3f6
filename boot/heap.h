// The decoder's heap: blocks are taken upward and never reused until all of them have been given back.
#pragma once

#include <cstdint>

extern "C" {

/// An 8-byte aligned block, or null. After a refusal every request is refused until the heap is rewound.
void* allocate_from_heap(int32_t size);

/// Gives back one block. Giving back the last one rewinds the heap.
void release_to_heap(void* block);
}
