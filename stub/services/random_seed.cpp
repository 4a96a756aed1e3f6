/*
 * Builds one seed table for the kernel out of the entropy at hand. Sizes are gathered first, so
 * that a single allocation holds all shares. Each source then appends at end_of() and raises
 * seed_size only when its bytes count, so seed_size marks the valid part throughout. The generator
 * or the variable must yield something, as an earlier seed alone makes no new table. The earlier
 * table is wiped and freed only once the new one is installed, so a failure leaves it in use.
 */
#include "stub/services/random_seed.h"

#include <cstring>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "uefi/rng.h"

namespace {

constexpr uint32_t rng_share = 32;

/// An earlier table that claims more is taken to be damaged.
constexpr uint32_t largest_earlier_share = 512;

constexpr char16_t variable_name[] = u"RandomSeed";

struct seed_sources {
  EFI_RNG_PROTOCOL* rng = nullptr;
  uint32_t variable_share = 0;
  random_seed_table* earlier = nullptr;
  uint32_t earlier_share = 0;
};

/// Through a volatile pointer, since stores that nothing reads again could be optimised away.
void wipe(void* start, uint32_t size) {
  for (volatile uint8_t& byte : std::span(static_cast<volatile uint8_t*>(start), size)) byte = 0;
}

// Without a buffer the call cannot succeed for a variable that holds data, but it stores the size
// needed. If there is no variable, the size stays 0.
uint32_t probe_variable_size() {
  UINTN size = 0;
  ignore_status(runtime_services().GetVariable(variable_name, &random_seed_table_guid, nullptr, &size, nullptr));
  return size;
}

// The sum is taken in 64 bits and saturated, so a huge variable asks for the largest size instead
// of wrapping to a small block that the data would overrun. Shares of 32, 64 and 512 add 608 bytes
// to the header.
uint32_t table_size_for(const seed_sources& sources) {
  const uint32_t fixed = sizeof(random_seed_table) + (sources.rng != nullptr ? rng_share : 0) + sources.earlier_share;
  return saturate_to_u32(uint64_t{fixed} + sources.variable_share);
}

uint8_t* end_of(random_seed_table& table) { return table.seed_bytes + table.seed_size; }

EFI_STATUS append_from_rng(random_seed_table& table, EFI_RNG_PROTOCOL& rng) {
  // Raw entropy makes the better seed, but not every generator gives it out.
  EFI_STATUS status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, rng_share, end_of(table));
  if (status == EFI_UNSUPPORTED) status = rng.GetRNG(&rng, nullptr, rng_share, end_of(table));
  if (succeeded(status)) table.seed_size += rng_share;
  return status;
}

/// Bytes that cannot be deleted would come again at the next boot, so they do not count.
EFI_STATUS append_from_variable(random_seed_table& table, uint32_t share) {
  // Goes in as the room available and comes back as the bytes written, which may be fewer.
  UINTN size = share;
  EFI_STATUS status =
      runtime_services().GetVariable(variable_name, &random_seed_table_guid, nullptr, &size, end_of(table));
  // Writing no data with no attributes deletes the variable.
  if (succeeded(status)) status = runtime_services().SetVariable(variable_name, &random_seed_table_guid, 0, 0, nullptr);
  if (succeeded(status)) {
    table.seed_size += size;
  } else {
    // The bytes may have been read before the deletion failed. They lie past seed_size, and a
    // later share might overwrite only some of them.
    wipe(end_of(table), share);
  }
  return status;
}

EFI_STATUS fill_and_install(random_seed_table& table, const seed_sources& sources) {
  table.seed_size = 0;
  EFI_STATUS status = EFI_SUCCESS;
  if (sources.rng != nullptr) status = append_from_rng(table, *sources.rng);
  // This replaces the generator's status on purpose: one source is enough, and the status matters
  // only while seed_size is still 0.
  if (sources.variable_share != 0) status = append_from_variable(table, sources.variable_share);
  if (table.seed_size == 0) return failed(status) ? status : EFI_NOT_FOUND;

  if (sources.earlier != nullptr) {
    memcpy(end_of(table), sources.earlier->seed_bytes, sources.earlier_share);
    table.seed_size += sources.earlier_share;
  }
  return boot_services().InstallConfigurationTable(&random_seed_table_guid, &table);
}

EFI_STATUS install_new_table(const seed_sources& sources) {
  const uint32_t size = table_size_for(sources);
  random_seed_table* table = nullptr;
  if (const auto status = allocate_pool(EfiACPIReclaimMemory, size, table); failed(status)) {
    print_message(LEVEL_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");
    return status;
  }

  const EFI_STATUS status = fill_and_install(*table, sources);
  if (failed(status)) {
    wipe(table, size);
    free_pool(table);
    print_message(LEVEL_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n");
  }
  return status;
}

}  // namespace

EFI_STATUS install_random_seed_table() {
  seed_sources sources;
  const EFI_STATUS rng_status = locate_protocol(EFI_RNG_PROTOCOL_GUID, sources.rng);
  sources.variable_share = probe_variable_size();
  if (failed(rng_status) && sources.variable_share == 0) return rng_status;

  sources.earlier = static_cast<random_seed_table*>(find_config_table(random_seed_table_guid));
  // A table over the limit keeps a share of 0, so its bytes are not copied, and it is neither
  // wiped nor freed later.
  if (sources.earlier != nullptr && sources.earlier->seed_size <= largest_earlier_share) {
    sources.earlier_share = sources.earlier->seed_size;
  }

  const EFI_STATUS status = install_new_table(sources);
  if (sources.earlier == nullptr) return status;
  if (failed(status)) {
    print_message(LEVEL_WARNING "WARNING: Retaining bootloader-supplied seed only");
  } else if (sources.earlier_share != 0) {
    // Installing under the same GUID has replaced the firmware's pointer to this table, so it can
    // go. The wipe comes before the free, after which the block may be handed out again.
    wipe(sources.earlier->seed_bytes, sources.earlier_share);
    free_pool(sources.earlier);
  }
  return status;
}

EFI_STATUS fill_from_rng(std::span<uint8_t> buffer) {
  EFI_RNG_PROTOCOL* rng = nullptr;
  if (const auto status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng); failed(status)) return status;
  return rng->GetRNG(rng, nullptr, static_cast<UINTN>(buffer.size()), buffer.data());
}
