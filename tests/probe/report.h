// What the probe tells the host: "name: value" lines for people and tests, and files for exact comparisons.
#pragma once

#include <cstdint>

void report_heading(const char* title);
void report_text(const char* name, const char* text);
void report_number(const char* name, uint32_t value);

/// Writes a range of memory to a file in the emulator's working directory.
void save_memory(const char* file_name, const void* start, uint32_t size);
