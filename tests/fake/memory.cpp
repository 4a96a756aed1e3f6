/*
 * Backs the fake RAM and pool with one fixed mapping that starts out poisoned, so that the address
 * sanitizer catches a touch of whatever is not handed out. Pages are cut out of `regions`, the
 * very list that the memory map reports, while pool blocks come from a cursor that only rises and
 * are listed in `pool`. Either kind of change raises map_key, which outdates a map read before.
 * The mapping lasts as long as the process, so the destructor poisons again what was still handed
 * out.
 */
#include "tests/fake/memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "runtime/address.h"

namespace {

constexpr uint32_t pool_start = fake_ram_start + fake_ram_size;
constexpr uint32_t pool_size = 16 * MiB;
constexpr uint32_t red_zone = 64;
constexpr int rubbish = 0xaf;
constexpr auto runtime_services_data = static_cast<EFI_MEMORY_TYPE>(6);

uint64_t end_of(const EFI_MEMORY_DESCRIPTOR& region) {
  return region.PhysicalStart + region.NumberOfPages * EFI_PAGE_SIZE;
}

// Maps 144 MiB in the first call; later calls only check that it worked. MAP_FIXED_NOREPLACE makes
// mmap fail where a plain MAP_FIXED would silently replace a mapping of the host's.
void map_memory_once() {
  static void* const start = [] {
    void* const mapped = mmap(pointer_to(fake_ram_start), fake_ram_size + pool_size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped != MAP_FAILED) ASAN_POISON_MEMORY_REGION(mapped, fake_ram_size + pool_size);
    return mapped;
  }();
  require(start != MAP_FAILED, "the fake firmware's addresses are taken");
}

void set_accessible(uint64_t address, uint64_t pages, bool accessible) {
  const uint64_t size = pages * EFI_PAGE_SIZE;
  // Regions that a test lists elsewhere have no host memory behind them.
  if (address < fake_ram_start || address + size > pool_start) return;
  void* const start = pointer_to(static_cast<uint32_t>(address));
  accessible ? ASAN_UNPOISON_MEMORY_REGION(start, size) : ASAN_POISON_MEMORY_REGION(start, size);
}

}  // namespace

void require(bool rule_holds, const std::string& complaint) {
  if (rule_holds) return;
  std::cerr << "broken rule: " << complaint << std::endl;
  abort();
}

EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t size) {
  return {EfiConventionalMemory, start, 0, size / EFI_PAGE_SIZE, 0};
}

EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t size) {
  return {runtime_services_data, start, 0, size / EFI_PAGE_SIZE, EFI_MEMORY_RUNTIME};
}

fake_memory::fake_memory()
    : regions({free_region(fake_ram_start, fake_ram_size), runtime_region(0x9010000, 0x1000)}),
      pool_cursor_(pool_start) {
  map_memory_once();
}

fake_memory::~fake_memory() {
  ASAN_POISON_MEMORY_REGION(pointer_to(pool_start), pool_cursor_ - pool_start);
  for (const EFI_MEMORY_DESCRIPTOR& region : regions) {
    if (region.Type == EfiLoaderData) set_accessible(region.PhysicalStart, region.NumberOfPages, false);
  }
}

void* fake_memory::allocate_pool(EFI_MEMORY_TYPE type, uint32_t size) {
  // The first block starts at 0x48000040. If it is 5 bytes long, the next starts at 0x48000088,
  // and the gap stays poisoned to catch overruns.
  const uint32_t address = align_up(pool_cursor_, 8) + red_zone;
  // Sums in 64 bits, lest a huge size wrap around and seem to fit.
  if (uint64_t{address} + size + red_zone > pool_start + pool_size) return nullptr;
  pool_cursor_ = address + size;

  void* const block = pointer_to(address);
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  memset(block, rubbish, size);
  pool[block] = {size, type, true};
  ++map_key;
  return block;
}

void fake_memory::free_pool(void* block) {
  require(pool.contains(block), "FreePool of what is not allocated");
  // Copies the contents while they can still be read. The address is never handed out again, so a
  // late use or a second free is caught.
  freed_pool.emplace_back(static_cast<char*>(block), pool[block].size);
  ASAN_POISON_MEMORY_REGION(block, pool[block].size);
  pool.erase(block);
  ++map_key;
}

void* fake_memory::place(const bytes& content) {
  void* const block = allocate_pool(EfiLoaderData, static_cast<uint32_t>(content.size()));
  require(block != nullptr, "the pool is full");
  content.copy(static_cast<char*>(block), content.size());
  pool[block].is_the_stubs = false;
  return block;
}

/// Cuts the pages out of the one region that holds them all.
bool fake_memory::retype(uint64_t address, uint64_t pages, EFI_MEMORY_TYPE from, EFI_MEMORY_TYPE to) {
  const uint64_t end = address + pages * EFI_PAGE_SIZE;
  for (auto region = regions.begin(); region != regions.end(); ++region) {
    if (region->Type != from || address < region->PhysicalStart || end > end_of(*region)) continue;
    // Two pages at 0x47ffe000 split the initial RAM into 0x7ffe free pages, the 2 and an empty
    // rest, which is dropped below. Free neighbours are never merged, so a later request must fit
    // into one piece.
    const EFI_MEMORY_DESCRIPTOR pieces[] = {
        {from, region->PhysicalStart, 0, (address - region->PhysicalStart) / EFI_PAGE_SIZE, 0},
        {to, address, 0, pages, 0},
        {from, end, 0, (end_of(*region) - end) / EFI_PAGE_SIZE, 0}};
    regions.insert(regions.erase(region), std::begin(pieces), std::end(pieces));
    std::erase_if(regions, [](const auto& piece) { return piece.NumberOfPages == 0; });
    set_accessible(address, pages, to == EfiLoaderData);
    ++map_key;
    return true;
  }
  return false;
}

bool fake_memory::allocate_pages_at(uint64_t address, uint64_t pages) {
  return address % EFI_PAGE_SIZE == 0 && retype(address, pages, EfiConventionalMemory, EfiLoaderData);
}

// Tries the regions from the last to the first; those that are not free fail in retype. The limit
// is inclusive, hence the + 1: with 0x47ffffff, one page lands at 0x47fff000. A request larger
// than `end` makes `start` wrap, which start <= end rejects.
bool fake_memory::allocate_pages_below(uint64_t& address, uint64_t pages) {
  for (size_t index = regions.size(); index-- > 0;) {
    const uint64_t end = std::min({end_of(regions[index]), address + 1, uint64_t{pool_start}});
    const uint64_t start = end - pages * EFI_PAGE_SIZE;
    if (start >= fake_ram_start && start <= end && allocate_pages_at(start, pages)) {
      address = start;
      return true;
    }
  }
  return false;
}

void fake_memory::free_pages(uint64_t address, uint64_t pages) {
  require(pages != 0 && retype(address, pages, EfiLoaderData, EfiConventionalMemory),
          "FreePages of what is not allocated");
}

std::vector<uint64_t> fake_memory::held_pages() const {
  std::vector<uint64_t> counts;
  for (const EFI_MEMORY_DESCRIPTOR& region : regions) {
    if (region.Type == EfiLoaderData) counts.push_back(region.NumberOfPages);
  }
  return counts;
}
