#include "boot/halt.h"

#include "boot/console.h"

// Never inlined, so that one breakpoint catches every halt.
[[gnu::noinline]] void halt_with_message(const char* message) {
  put_console_text("\n\n");
  put_console_text(message);
  put_console_text("\n\n -- System halted");
  // An endless loop with no effect is undefined in C++.
  for (;;) asm volatile("");
}

void halt_on_division_by_zero() { halt_with_message("Attempting division by 0!"); }

void halt_on_buffer_overflow(const char* /*routine_name*/) { halt_with_message("detected buffer overflow"); }

/// What libgcc's division calls when the divisor is 0.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" [[noreturn]] void __aeabi_idiv0() { halt_on_division_by_zero(); }
