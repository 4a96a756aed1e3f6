// The fatal stops. They use no global, so they work before the address fix-up too.
#pragma once

extern "C" {

/// Writes the message to the console sink and spins.
[[noreturn]] void halt_with_message(const char* message);

[[noreturn]] void halt_on_division_by_zero();

/// For a string routine whose length test failed.
[[noreturn]] void halt_on_buffer_overflow(const char* routine_name);
}
