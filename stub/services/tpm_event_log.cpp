// Addresses and sizes here have 64 bits, so that what would wrap in 32 shows as too large.

#include "stub/services/tpm_event_log.h"

#include <algorithm>
#include <cstring>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/console.h"
#include "stub/firmware.h"
#include "stub/memory.h"
#include "tcg/event_log.h"
#include "tcg/protocol.h"

namespace {

/// The size of whatever would run past the end of the address space.
constexpr uint64_t impossible_size = address_space_size;

struct event_log {
  EFI_TCG2_EVENT_LOG_FORMAT format;
  uint32_t start;
  uint32_t last_entry;  ///< 0 in an empty log.
};

/// How a TCG 2 log begins.
struct log_header {
  TCG_PCR_EVENT event;
  TCG_EfiSpecIDEventStruct data;
  TCG_EfiSpecIdEventAlgorithmSize digestSizes[];
};
ASSERT_OFFSET(log_header, digestSizes, 60);

bool fits_address_space(uint64_t address, uint64_t size) { return address + size <= address_space_size; }

template <typename T>
bool read_field(uint64_t& cursor, T& value) {
  if (!fits_address_space(cursor, sizeof value)) return false;
  memcpy(&value, pointer_to(static_cast<uint32_t>(cursor)), sizeof value);
  cursor += sizeof value;
  return true;
}

bool is_valid(const log_header& header) {
  return header.event.PCRIndex == 0 && header.event.EventType == EV_NO_ACTION &&
         std::ranges::all_of(header.event.Digest, [](uint8_t byte) { return byte == 0; }) &&
         memcmp(header.data.signature, "Spec ID Event03", sizeof header.data.signature) == 0 &&
         header.data.numberOfAlgorithms != 0;
}

const TCG_EfiSpecIdEventAlgorithmSize* find_algorithm(const log_header& header, uint16_t id) {
  for (uint32_t index = 0; index < header.data.numberOfAlgorithms; ++index) {
    if (header.digestSizes[index].algorithmId == id) return &header.digestSizes[index];
  }
  return nullptr;
}

/// 0 for an event that cannot be sized.
uint64_t tcg2_event_size(uint64_t address, const log_header& header) {
  if (!is_valid(header)) return 0;

  uint64_t cursor = address;
  TCG_PCR_EVENT2 event = {};
  if (!read_field(cursor, event)) return impossible_size;
  if (event.DigestCount != header.data.numberOfAlgorithms) return 0;

  for (uint32_t digest = 0; digest < event.DigestCount; ++digest) {
    uint16_t id = 0;
    if (!read_field(cursor, id)) return impossible_size;
    const TCG_EfiSpecIdEventAlgorithmSize* const algorithm = find_algorithm(header, id);
    if (algorithm == nullptr) return 0;
    cursor += algorithm->digestSize;
  }

  uint32_t data_size = 0;
  if (!read_field(cursor, data_size) || !fits_address_space(cursor, data_size)) return impossible_size;
  const bool is_unused_space = event.EventType == 0 && data_size == 0;
  return is_unused_space ? 0 : cursor + data_size - address;
}

uint64_t size_of_log(const event_log& log) {
  if (log.last_entry == 0) return 0;
  if (log.last_entry < log.start) return impossible_size;

  const uint64_t last_size =
      log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2
          ? tcg2_event_size(log.last_entry, *pointer_to<log_header>(log.start))
          : sizeof(TCG_PCR_EVENT) + uint64_t{pointer_to<TCG_PCR_EVENT>(log.last_entry)->EventSize};
  return fits_address_space(log.last_entry, last_size) ? log.last_entry - log.start + last_size : impossible_size;
}

uint64_t size_of_final_events(const event_log& log) {
  if (log.format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) return 0;
  const auto* const table =
      static_cast<EFI_TCG2_FINAL_EVENTS_TABLE*>(find_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
  if (table == nullptr) return 0;

  uint64_t total = 0;
  for (auto left = static_cast<int32_t>(table->NumberOfEvents); left > 0 && total < impossible_size; --left) {
    const uint64_t size = tcg2_event_size(address_of(table + 1) + total, *pointer_to<log_header>(log.start));
    if (size == 0) break;
    total += size;
  }
  return total;
}

bool find_log(EFI_TCG2_PROTOCOL& tpm, event_log& log) {
  EFI_PHYSICAL_ADDRESS start = 0;
  EFI_PHYSICAL_ADDRESS last_entry = 0;
  uint8_t truncated = 0;
  for (const auto format : {EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2}) {
    const EFI_STATUS status = tpm.GetEventLog(&tpm, format, &start, &last_entry, &truncated);
    log = {format, static_cast<uint32_t>(start), static_cast<uint32_t>(last_entry)};
    if (succeeded(status) && log.start != 0) return true;
  }
  return false;
}

void install_copy(const event_log& log, uint32_t log_size, uint32_t final_events_bytes) {
  tpm_event_log_table* table = nullptr;
  if (failed(allocate_pool(EfiACPIReclaimMemory, sizeof *table + log_size, table))) {
    print_message(LEVEL_ERROR "ERROR: Unable to allocate memory for event log\n");
    return;
  }
  memset(table, 0, sizeof *table + log_size);
  table->log_size = log_size;
  table->final_events_bytes = final_events_bytes;
  table->log_format = static_cast<uint8_t>(log.format);
  memcpy(table->log_bytes, pointer_to(log.start), log_size);
  ignore_status(install_table_or_free(tpm_event_log_table_guid, table));
}

}  // namespace

void install_tpm_event_log_table() {
  EFI_TCG2_PROTOCOL* tpm = nullptr;
  event_log log = {};
  if (failed(locate_protocol(EFI_TCG2_PROTOCOL_GUID, tpm)) || !find_log(*tpm, log)) return;

  const uint64_t log_size = size_of_log(log);
  if (sizeof(tpm_event_log_table) + log_size > UINT32_MAX) return;
  const uint64_t final_events_bytes = size_of_final_events(log);
  if (final_events_bytes > UINT32_MAX) return;

  install_copy(log, static_cast<uint32_t>(log_size), static_cast<uint32_t>(final_events_bytes));
}
