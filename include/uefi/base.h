// The basic types of UEFI on a 32-bit processor.
#pragma once

#include <cstddef>
#include <cstdint>

/// Pins a field of a record that the firmware or the kernel reads. Only the tests' host has wider pointers.
#define ASSERT_OFFSET(record, field, offset) static_assert(sizeof(void*) != 4 || offsetof(record, field) == (offset))

using UINTN = uint32_t;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;

enum [[nodiscard]] EFI_STATUS : UINTN{
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = 0x80000001,
    EFI_INVALID_PARAMETER = 0x80000002,
    EFI_UNSUPPORTED = 0x80000003,
    EFI_BUFFER_TOO_SMALL = 0x80000005,
    EFI_NOT_READY = 0x80000006,
    EFI_DEVICE_ERROR = 0x80000007,
    EFI_OUT_OF_RESOURCES = 0x80000009,
    EFI_NOT_FOUND = 0x8000000e,
    EFI_TIMEOUT = 0x80000012,
};

constexpr bool succeeded(EFI_STATUS status) { return status == EFI_SUCCESS; }
constexpr bool failed(EFI_STATUS status) { return status != EFI_SUCCESS; }

/// For a call whose failure would change nothing.
constexpr void ignore_status(EFI_STATUS /*status*/) {}

struct EFI_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

/// A GUID from its usual spelling, in lower case. Keep the result in a plain constexpr variable: the compiler reaches
/// an inline one, or a static member, by its absolute address.
consteval EFI_GUID make_guid(const char (&text)[37]) {
  const char* cursor = text;
  const auto take = [&cursor]<typename T>(T& field) {
    for (size_t digit = 0; digit < 2 * sizeof field; ++digit, ++cursor) {
      if (*cursor == '-') ++cursor;
      field = static_cast<T>(field << 4 | (*cursor <= '9' ? *cursor - '0' : *cursor - 'a' + 10));
    }
  };
  EFI_GUID guid = {};
  take(guid.Data1);
  take(guid.Data2);
  take(guid.Data3);
  for (uint8_t& byte : guid.Data4) take(byte);
  return guid;
}
