/*
 * Waits for a key press on the firmware's console, but no longer than a given time. The timer
 * event is created for one call and closed whatever the wait returns, while the inner function
 * arms it and waits on it together with the key event.
 */
#include "stub/services/key_wait.h"

#include <array>

#include "stub/firmware.h"

namespace {

constexpr uint64_t timer_ticks_per_microsecond = 10;

EFI_STATUS wait_with_timer(EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input, EFI_EVENT timer, uint32_t microseconds,
                           EFI_INPUT_KEY& key) {
  // Timer units are 100 ns: 10000000 microseconds make 100000000 ticks. The 64-bit factor keeps
  // the product from overflowing.
  const uint64_t ticks = microseconds * timer_ticks_per_microsecond;
  if (const auto status = boot_services().SetTimer(timer, TimerRelative, ticks); failed(status)) return status;

  // The order fixes the meaning of `signalled`: 0 is the key, 1 the timer.
  std::array events = {input.WaitForKey, timer};
  UINTN signalled = 0;
  if (const auto status = boot_services().WaitForEvent(events.size(), events.data(), &signalled); failed(status)) {
    return status;
  }
  return signalled == 0 ? input.ReadKeyStroke(&input, &key) : EFI_TIMEOUT;
}

}  // namespace

EFI_STATUS await_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* const input = firmware_system_table->ConIn;
  if (input == nullptr) return EFI_UNSUPPORTED;

  EFI_EVENT timer = nullptr;
  if (const auto status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer); failed(status))
    return status;
  const EFI_STATUS status = wait_with_timer(*input, timer, microseconds, key);
  ignore_status(boot_services().CloseEvent(timer));
  return status;
}
