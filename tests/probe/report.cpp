/*
 * Turns the probe's findings into console lines and host files by semihosting calls. Numbers
 * become text and go through report_text, so every value line has the one shape that the test rig
 * searches for.
 */
#include "tests/probe/report.h"

#include <cstring>

#include "runtime/address.h"
#include "tests/probe/semihosting.h"

extern "C" uint32_t call_host(uint32_t operation, const void* argument);

namespace {

constexpr size_t name_width = 28;

void print(const char* text) { call_host(SYS_WRITE0, text); }

}  // namespace

void report_heading(const char* title) {
  print("\n");
  print(title);
  print("\n");
}

void report_text(const char* name, const char* text) {
  print("  ");
  print(name);
  print(": ");
  // Pads values to a common column; a name of 28 characters or more gets no padding.
  for (size_t column = strlen(name); column < name_width; ++column) print(" ");
  print(text);
  print("\n");
}

void report_number(const char* name, uint32_t value) {
  char text[] = "0x00000000";
  // Fills digits from the right over the zeros: 0x2f becomes 0x0000002f. Eight digits at most
  // leave the prefix intact.
  for (char* digit = text + strlen(text) - 1; value != 0; value >>= 4) *digit-- = "0123456789abcdef"[value & 0xf];
  report_text(name, text);
}

void save_memory(const char* file_name, const void* start, uint32_t size) {
  // The host reads each argument block as consecutive words, so their order is fixed. The name's
  // length leaves out its terminator.
  const uint32_t open[] = {address_of(file_name), OPEN_MODE_WRITE_BINARY, strlen(file_name)};
  const uint32_t file = call_host(SYS_OPEN, open);
  const uint32_t write[] = {file, address_of(start), size};
  call_host(SYS_WRITE, write);
  call_host(SYS_CLOSE, &file);
}
