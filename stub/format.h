// A small printf that takes no memory and keeps no state.
//
// It knows the conversions c d i o p s u x X, the flags - + space # 0, width and precision as digits or *, and the
// modifiers hh h l ll. l means 32 bits; %ls and %lc take UTF-16 and produce UTF-8, never part of a character.
// Any other conversion ends the output.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>

/// Stores what fits, with a NUL unless the buffer is empty. Returns the length that the whole text would have.
int32_t format_buffer_va(std::span<char> buffer, const char* format, va_list arguments);
int32_t format_buffer(std::span<char> buffer, const char* format, ...);
