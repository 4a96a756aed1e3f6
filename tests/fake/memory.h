// The fake firmware's memory. It lies at low addresses, which fit the stub's 32 bits, and the address sanitizer knows
// which of it is handed out.
#pragma once

#include <map>

#include "tests/rig/files.h"
#include "uefi/memory.h"

/// Aborts with the complaint unless the rule holds.
void require(bool rule_holds, const std::string& complaint);

/// The RAM that can really be written to. A test may list regions elsewhere that are only ever reserved.
inline constexpr uint32_t fake_ram_start = 0x40000000;
inline constexpr uint32_t fake_ram_size = 0x8000000;

struct pool_block {
  uint32_t size;
  EFI_MEMORY_TYPE type;
  bool is_the_stubs;
};

class fake_memory {
 public:
  fake_memory();
  fake_memory(const fake_memory&) = delete;
  fake_memory& operator=(const fake_memory&) = delete;
  ~fake_memory();

  /// Each allocation of pages is a region of its own, of loader data.
  std::vector<EFI_MEMORY_DESCRIPTOR> regions;
  uint32_t descriptor_size = 48;
  uint32_t map_key = 1;

  std::map<const void*, pool_block> pool;
  std::vector<bytes> freed_pool;  ///< What each block held when it was freed.

  /// Null when there is no room.
  void* allocate_pool(EFI_MEMORY_TYPE type, uint32_t size);
  void free_pool(void* block);

  /// A pool block of the firmware's own.
  void* place(const bytes& content);

  bool allocate_pages_at(uint64_t address, uint64_t pages);
  bool allocate_pages_below(uint64_t& address, uint64_t pages);
  void free_pages(uint64_t address, uint64_t pages);

  /// The page counts of the stub's allocations, in the map's order.
  std::vector<uint64_t> held_pages() const;

 private:
  bool retype(uint64_t address, uint64_t pages, EFI_MEMORY_TYPE from, EFI_MEMORY_TYPE to);

  uint32_t pool_cursor_;
};

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t size);
EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t size);
