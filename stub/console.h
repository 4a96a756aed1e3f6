// Text on the firmware's console. Nothing here allocates, so it can report a failed allocation.
#pragma once

#include "uefi/base.h"

// What a message's format may begin with: the byte 1 and its level.
#define LEVEL_ERROR "\0013"
#define LEVEL_WARNING "\0014"
#define LEVEL_INFO "\0016"
#define LEVEL_DEBUG "\0017"

inline constexpr int32_t quiet_threshold = 4;
inline constexpr int32_t default_threshold = 7;
inline constexpr int32_t debug_threshold = 10;

/// A message with a level is printed only when that level is below this.
extern int32_t message_threshold;

/// Formats as format_buffer does. A message with a level is marked "EFI stub: "; one without is always printed.
/// Returns the length of the text, 0 if it was dropped, or -1 if it had to be cut.
int32_t print_message(const char* format, ...);

/// Turns LF into CR LF. A byte that is not valid UTF-8 is passed on as the unit of the same value.
void write_console_utf8(const char* text);

EFI_STATUS write_console_utf16(const char16_t* text);
