// The records of a TPM event log. They follow each other with no alignment.
#pragma once

#include "uefi/base.h"

inline constexpr uint32_t EV_NO_ACTION = 3;
inline constexpr uint32_t EV_EVENT_TAG = 6;

/// Every event of a TCG 1.2 log, and the first of a TCG 2 log. EventSize bytes of data follow.
struct [[gnu::packed]] TCG_PCR_EVENT {
  uint32_t PCRIndex;
  uint32_t EventType;
  uint8_t Digest[20];
  uint32_t EventSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

/// The data of a TCG 2 log's first event. Its digestSizes follow, one for each algorithm.
struct [[gnu::packed]] TCG_EfiSpecIDEventStruct {
  char signature[16];
  uint32_t platformClass;
  uint8_t specVersionMinor;
  uint8_t specVersionMajor;
  uint8_t specErrata;
  uint8_t uintnSize;
  uint32_t numberOfAlgorithms;
};
ASSERT_OFFSET(TCG_EfiSpecIDEventStruct, numberOfAlgorithms, 24);
static_assert(sizeof(TCG_EfiSpecIDEventStruct) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
  uint16_t algorithmId;
  uint16_t digestSize;
};
static_assert(sizeof(TCG_EfiSpecIdEventAlgorithmSize) == 4);

/// Every later event of a TCG 2 log. There follow, for each digest, a 16-bit algorithm and the digest itself; then
/// the 32-bit EventSize and the data.
struct [[gnu::packed]] TCG_PCR_EVENT2 {
  uint32_t PCRIndex;
  uint32_t EventType;
  uint32_t DigestCount;
};
static_assert(sizeof(TCG_PCR_EVENT2) == 12);

/// The data of an EV_EVENT_TAG event. The taggedEventData follows.
struct [[gnu::packed]] TCG_PCClientTaggedEvent {
  uint32_t taggedEventID;
  uint32_t taggedEventDataSize;
};
static_assert(sizeof(TCG_PCClientTaggedEvent) == 8);
