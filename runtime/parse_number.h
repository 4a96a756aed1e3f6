#pragma once

#include <cstdint>

/// As a base: 16 after "0x", 8 after any other leading 0, else 10.
inline constexpr uint32_t detect_base = 0;

/// Reads an unsigned number, with no sign and no blanks, wrapping at 64 bits.
/// `end`, unless null, receives the first byte that is not part of it: `text` itself when there is no digit.
uint64_t parse_u64(const char* text, const char** end, uint32_t base);
