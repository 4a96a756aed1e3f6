// The firmware's interface to a TPM 2.0.
#pragma once

#include "uefi/base.h"

enum EFI_TCG2_EVENT_LOG_FORMAT : uint32_t {
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2
};

inline constexpr uint16_t EFI_TCG2_EVENT_HEADER_VERSION = 1;

struct [[gnu::packed]] EFI_TCG2_EVENT_HEADER {
  uint32_t HeaderSize;
  uint16_t HeaderVersion;
  uint32_t PCRIndex;
  uint32_t EventType;
};
ASSERT_OFFSET(EFI_TCG2_EVENT_HEADER, PCRIndex, 6);
static_assert(sizeof(EFI_TCG2_EVENT_HEADER) == 14);

/// The event's data follows, and counts towards its Size.
struct [[gnu::packed]] EFI_TCG2_EVENT {
  uint32_t Size;
  EFI_TCG2_EVENT_HEADER Header;
};
static_assert(sizeof(EFI_TCG2_EVENT) == 18);

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID = make_guid("607f766c-7455-42be-930b-e4d76db2720f");

struct EFI_TCG2_PROTOCOL {
  void* GetCapability;
  EFI_STATUS(*GetEventLog)
  (EFI_TCG2_PROTOCOL* This, EFI_TCG2_EVENT_LOG_FORMAT EventLogFormat, EFI_PHYSICAL_ADDRESS* EventLogLocation,
   EFI_PHYSICAL_ADDRESS* EventLogLastEntry, uint8_t* EventLogTruncated);
  EFI_STATUS(*HashLogExtendEvent)
  (EFI_TCG2_PROTOCOL* This, uint64_t Flags, EFI_PHYSICAL_ADDRESS DataToHash, uint64_t DataToHashLen,
   EFI_TCG2_EVENT* EfiTcgEvent);
};
ASSERT_OFFSET(EFI_TCG2_PROTOCOL, HashLogExtendEvent, 8);

constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID = make_guid("1e2ed096-30e2-4254-bd89-863bbef82325");

/// The events since the log was first asked for follow, each a TCG_PCR_EVENT2.
struct [[gnu::packed]] EFI_TCG2_FINAL_EVENTS_TABLE {
  uint64_t Version;
  uint64_t NumberOfEvents;
};
static_assert(sizeof(EFI_TCG2_FINAL_EVENTS_TABLE) == 16);
