#include "stub/services/tpm_measure.h"

#include <cstring>

#include "stub/console.h"
#include "stub/firmware.h"
#include "tcg/event_log.h"
#include "tcg/protocol.h"

namespace {

struct measurement_tag {
  uint32_t pcr_number;
  uint32_t event_tag;
  uint32_t description_size;  ///< With the NUL.
  char description[52];
};
static_assert(sizeof(measurement_tag) == 64);

/// Attestation policies match these byte for byte.
constexpr measurement_tag measurement_tags[] = {
    {9, 0x8f3b22ec, 13, "Kovra initrd"},
    {9, 0x8f3b22ed, 26, "LOADED_IMAGE::LoadOptions"},
};

struct tagged_event {
  EFI_TCG2_EVENT event;
  TCG_PCClientTaggedEvent tag;
  char taggedEventData[];
};
ASSERT_OFFSET(tagged_event, tag, 18);
static_assert(sizeof(tagged_event) == 26);

EFI_STATUS hash_and_log(EFI_TCG2_PROTOCOL& tpm, uint32_t address, uint32_t length, const measurement_tag& row) {
  const uint32_t size = sizeof(tagged_event) + row.description_size;
  tagged_event* record = nullptr;
  if (const auto status = allocate_pool(EfiLoaderData, size, record); failed(status)) return status;

  record->event = {size, {sizeof(EFI_TCG2_EVENT_HEADER), EFI_TCG2_EVENT_HEADER_VERSION, row.pcr_number, EV_EVENT_TAG}};
  record->tag = {row.event_tag, row.description_size};
  memcpy(record->taggedEventData, row.description, row.description_size);

  const EFI_STATUS status = tpm.HashLogExtendEvent(&tpm, 0, address, length, &record->event);
  free_pool(record);
  return status;
}

}  // namespace

EFI_STATUS measure_into_pcr(uint32_t address, uint32_t length, measured_event event) {
  EFI_TCG2_PROTOCOL* tpm = nullptr;
  ignore_status(locate_protocol(EFI_TCG2_PROTOCOL_GUID, tpm));
  if (tpm == nullptr) return EFI_UNSUPPORTED;

  const EFI_STATUS status = hash_and_log(*tpm, address, length, measurement_tags[event]);
  if (failed(status))
    print_message(LEVEL_WARNING "WARNING: Failed to measure data for event %d: 0x%lx\n", event, status);
  return status;
}
