/*
 * Checks, on a fake firmware, how the TPM event log is copied into a configuration table and how
 * the load options and the ram disk are measured. Small builders put log entries together byte by
 * byte, in the older layout and in the TCG 2 one, and the log tests damage or stretch them to
 * probe the size calculation. Those tests call install_tpm_event_log_table directly, while the
 * measurement and failure tests run a whole boot. The TPM, its log and any failures must be set up
 * before that call.
 */
#include <gmock/gmock.h>

#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/services/tpm_event_log.h"
#include "tcg/protocol.h"
#include "tests/fake/devices.h"
#include "tests/fake/storage.h"

using namespace std::string_literals;

namespace {

// The older layout has 32 bytes before the data: PCR 0, the type, a 20-byte zero digest and the
// data size.
bytes old_event(uint32_t type, const bytes& data) {
  return words({0, type}) + bytes(20, '\0') + little_endian(data.size(), 4) + data;
}

/// Declares SHA-1 and SHA-256.
const bytes header = old_event(3, "Spec ID Event03\0"s + words({0, 0x02000200, 2, 0x00140004, 0x0020000b}) + '\0');

// Takes 72 bytes without data, so "one" makes 75 and "second" 78. The digests come in the opposite
// order to the header's list, so their sizes have to be found by algorithm, not by position.
bytes event(const bytes& data, uint32_t type = 8, uint16_t second_algorithm = 0x04) {
  return words({1, type, 2}) + little_endian(0x0b, 2) + bytes(32, 'b') + little_endian(second_algorithm, 2) +
         bytes(20, 'a') + little_endian(data.size(), 4) + data;
}

// Works only on an event without data, whose last four bytes are its size field.
bytes with_size(bytes empty_event, uint32_t size) {
  return empty_event.replace(empty_event.size() - 4, 4, words({size}));
}

// Flipping this bit turns a count of 2 into 0 and a type of 3 into 1.
bytes spoiled(bytes data, size_t offset) {
  data[offset] ^= 2;
  return data;
}

// The count is written as given and may disagree with the events that follow.
bytes final_events(uint64_t count, const bytes& events) {
  return little_endian(1, 8) + little_endian(count, 8) + events;
}

struct log_copy {
  bytes log;
  size_t final_events_bytes = 0;
};

// An entry that cannot be sized adds nothing, so the copy ends where that entry starts. A size
// that wraps past 32 bits gives no table at all: 72 + 0xffffffb8 is exactly 2^32, which would pass
// for zero.
TEST(TpmEventLog, IsCopiedToTheEndOfItsLastEventThatCanBeSized) {
  const bytes one = event("one"), two = event("second"), unknown = event("x", 8, 0x0c);
  const struct {
    const char* name;
    uint32_t format;
    bytes before_last, last;
    std::optional<log_copy> expected;
    // If empty, no final events table is added. Only as many events as the count allows are sized:
    // a count of 2 gives 75 + 78 = 153 bytes although a third event follows.
    bytes final_table = {};
  } cases[] = {
      {"TCG 2", 2, header + one, two, {{header + one + two}}},
      {"TCG 1.2",
       1,
       old_event(1, "a"),
       old_event(1, "bc"),
       {{old_event(1, "a") + old_event(1, "bc")}},
       final_events(1, one)},
      {"header alone", 2, "", header, {{""}}},
      {"unknown algorithm", 2, header, unknown, {{header}}},
      {"unused space", 2, header, event("", 0), {{header}}},
      {"another digest count", 2, header, spoiled(one, 8), {{header}}},
      {"header's PCR", 2, spoiled(header, 0), one, {{spoiled(header, 0)}}},
      {"header's type", 2, spoiled(header, 4), one, {{spoiled(header, 4)}}},
      {"header's digest", 2, spoiled(header, 27), one, {{spoiled(header, 27)}}},
      {"header's signature", 2, spoiled(header, 47), one, {{spoiled(header, 47)}}},
      {"no algorithms", 2, spoiled(header, 56), words({1, 8, 0, 0}), {{spoiled(header, 56)}}},
      {"final events", 2, header, one, {{header + one, one.size() + two.size()}}, final_events(2, one + two + one)},
      {"final event unknown", 2, header, one, {{header + one, two.size()}}, final_events(3, two + unknown + one)},
      {"negative count", 2, header, one, {{header + one}}, final_events(0x80000001, one)},
      {"size wraps", 2, header, with_size(event(""), 0xffffffd0), {}},
      {"size wraps in TCG 1.2", 1, "", with_size(old_event(1, ""), 0xffffffe0), {}},
      {"final size wraps", 2, header, one, {}, final_events(2, with_size(event(""), 0xffffffb8))},
  };
  for (const auto& [name, format, before_last, last, expected, final_table] : cases) {
    fake_firmware firmware;
    // Both parts are placed in one piece, because the log is described by two addresses, its start
    // and its last entry.
    const uint32_t start = address_of(firmware.memory.place(before_last + last));
    add_tpm({format, start, start + before_last.size()});
    if (!final_table.empty()) firmware.add_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, final_table);
    install_tpm_event_log_table();

    std::optional<bytes> table;
    if (expected) {
      // The log begins at byte 9, but the table is 12 bytes larger than the log, so three zero
      // bytes remain at the end.
      table = little_endian(expected->log.size(), 4) + little_endian(expected->final_events_bytes, 4) +
              little_endian(format, 1) + expected->log + bytes(3, '\0');
    }
    EXPECT_EQ(firmware.table(tpm_event_log_table_guid), table) << name;
    // A refused log must be refused before memory is taken for the table.
    EXPECT_EQ(firmware.calls_to("AllocatePool reclaim").size(), table ? 1U : 0U) << name;
    EXPECT_EQ(firmware.messages(), "") << name;
  }
}

TEST(TpmEventLog, WithNoLastEntryIsEmptyAndWithOneBeforeItsStartIsRefused) {
  for (const bool has_last_entry : {false, true}) {
    fake_firmware firmware;
    const uint32_t start = address_of(firmware.memory.place(header));
    // Zero as the last entry means an empty log, which still gives a 12-byte table.
    add_tpm({2, start, has_last_entry ? start - 1 : 0});
    install_tpm_event_log_table();
    EXPECT_EQ(firmware.table(tpm_event_log_table_guid),
              has_last_entry ? std::nullopt : std::optional(words({0, 0, 2})));
  }
}

// The leading size covers the whole event: 26 bytes of fixed fields, then the description with its
// NUL. "LOADED_IMAGE::LoadOptions" has 25 characters, so its event takes 26 + 26 = 52 bytes.
bytes tagged_event(uint32_t tag, const bytes& description) {
  const auto size = static_cast<uint32_t>(description.size() + 1);
  return words({size + 26, 14}) + little_endian(1, 2) + words({9, 6, tag, size}) + description + '\0';
}

TEST(TpmMeasurement, CoversAllTheLoadOptionsAndOnlyTheFirmwaresRamDisk) {
  for (const bool firmware_offers_initrd : {false, true}) {
    fake_firmware firmware;
    // Kept as a reference, since the entries are added only during the boot below.
    const auto& measurements = add_tpm();
    firmware.set_load_options(u"\ninitrd=a");
    // This file is the ram disk that the command line names; it must add no measurement.
    add_boot_volume({{u"a", {"file"}}});
    if (firmware_offers_initrd) offer_initrd("disk", 100);
    ASSERT_EQ(firmware.boot(), EFI_SUCCESS);

    ASSERT_EQ(measurements.size(), firmware_offers_initrd ? 2U : 1U);
    EXPECT_THAT(measurements[0], testing::FieldsAre("\n\0i\0n\0i\0t\0r\0d\0=\0a\0"s,
                                                    tagged_event(0x8f3b22ed, "LOADED_IMAGE::LoadOptions")));
    if (firmware_offers_initrd)
      EXPECT_THAT(measurements[1], testing::FieldsAre("disk", tagged_event(0x8f3b22ec, "Kovra initrd")));
  }
}

TEST(Tpm, FailuresAreReportedAndTheBootGoesOn) {
  fake_firmware firmware;
  add_tpm({1, fake_ram_start, 0});
  firmware.set_load_options(u"a");
  offer_initrd("disk");
  // The load options event needs 52 bytes and the table for an empty log 12. The first failure
  // comes before the firmware call, so the HashLogExtendEvent failure shows up for the ram disk,
  // as event 0.
  firmware.fail("AllocatePool data 52", EFI_OUT_OF_RESOURCES);
  firmware.fail("AllocatePool reclaim 12", EFI_OUT_OF_RESOURCES);
  firmware.fail("HashLogExtendEvent", EFI_DEVICE_ERROR);
  ASSERT_EQ(firmware.boot(), EFI_SUCCESS);
  EXPECT_THAT(firmware.messages(),
              testing::AllOf(testing::StartsWith("WARNING: Failed to measure data for event 1: 0x80000009\n"),
                             testing::HasSubstr("ERROR: Unable to allocate memory for event log\n"),
                             testing::HasSubstr("event 0: 0x80000007\nGenerating")));
}

}  // namespace
