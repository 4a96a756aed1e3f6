// The stub's copy of an event log, against a second reading of it that checks every bound.
//
// An input is a byte that picks the format, the 16-bit offset of the last entry, the 16-bit size of the log, the log
// and the final-events table. The firmware never says where its log ends, so the stub has to trust the fields; an
// input in which they lead outside it, short of wrapping, is skipped.

#include <stdexcept>
#include <utility>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/services/tpm_event_log.h"
#include "tcg/protocol.h"
#include "tests/fake/devices.h"

using namespace std::string_literals;

namespace {

constexpr size_t preamble_size = 5;
constexpr size_t header_size = 60;

struct wraps {};

/// Bytes in the firmware's memory. Reading outside them throws.
struct block {
  bytes content;
  uint32_t address = address_of(fake().memory.place(content));
};

uint64_t end_of_data(const block& events, uint64_t size_field) {
  const uint64_t end = size_field + 4 + word_at(events.content, size_field);
  if (events.address + end > address_space_size) throw wraps();
  if (end > events.content.size()) throw std::out_of_range("event data");
  return end;
}

/// Where a TCG 2 event ends: at its start if it cannot be sized.
uint64_t end_of_event(const block& events, uint64_t start, const bytes& log) {
  const uint32_t algorithms = word_at(log, header_size - 4);
  if (log.substr(0, 28) != words({0, 3, 0, 0, 0, 0, 0}) || log.substr(32, 16) != "Spec ID Event03\0"s ||
      algorithms == 0 || word_at(events.content, start + 8) != algorithms) {
    return start;
  }
  uint64_t at = start + 12;
  for (uint32_t digest = 0; digest < algorithms; ++digest) {
    uint64_t row = 0;
    while (row < algorithms && number_at(log, header_size + 4 * row, 2) != number_at(events.content, at, 2)) ++row;
    if (row == algorithms) return start;
    at += 2 + number_at(log, header_size + 4 * row + 2, 2);
  }
  const uint64_t end = end_of_data(events, at);
  return word_at(events.content, start + 4) == 0 && end == at + 4 ? start : end;
}

std::optional<bytes> expected_table(uint32_t format, const block& log, uint64_t last_entry,
                                    const block& final_events) try {
  const uint64_t size = format == 1 ? end_of_data(log, last_entry + 28) : end_of_event(log, last_entry, log.content);
  if (size > log.content.size()) throw std::out_of_range("last entry");
  uint64_t final_end = 16;
  for (auto left = format == 1 ? 0 : static_cast<int32_t>(number_at(final_events.content, 8, 8)); left > 0; --left) {
    const uint64_t start = std::exchange(final_end, end_of_event(final_events, final_end, log.content));
    if (final_end == start) break;
  }
  return little_endian(size, 4) + little_endian(final_end - 16, 4) + little_endian(format, 1) +
         log.content.substr(0, size) + bytes(3, '\0');
} catch (wraps) {
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bytes input(data, data + size);
  fake_firmware firmware;
  std::optional<bytes> expected;
  try {
    const uint32_t format = number_at(input, 0, 1) % 2 == 0 ? 2 : 1;
    const uint64_t last_entry = number_at(input, 1, 2);
    const block log = {input.substr(preamble_size, number_at(input, 3, 2))};
    const block final_events = {input.substr(preamble_size + log.content.size())};
    expected = expected_table(format, log, last_entry, final_events);

    add_tpm({format, log.address, log.address + last_entry});
    firmware.install_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, pointer_to(final_events.address));
  } catch (const std::out_of_range&) {
    return 0;
  }
  install_tpm_event_log_table();
  require(firmware.table(tpm_event_log_table_guid) == expected, "the copy is not the expected one");
  return 0;
}
