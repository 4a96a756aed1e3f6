// All built on strncmp: the C library's strcmp and strstr are tuned for long texts and would add 2.6 KiB to the image.

#include "runtime/text.h"

#include <cstring>

bool has_prefix(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool equals(const char* text, const char* word) { return has_prefix(text, word) && text[strlen(word)] == '\0'; }

bool contains(const char* text, const char* word) {
  for (; !has_prefix(text, word); ++text) {
    if (*text == '\0') return false;
  }
  return true;
}

const char* next_item(const char* item) {
  while (!ends_item(*item)) ++item;
  return *item == ',' ? item + 1 : item;
}

bool list_contains_item(const char* list, const char* word) {
  for (const char* item = list; *item != '\0'; item = next_item(item)) {
    if (has_prefix(item, word) && ends_item(item[strlen(word)])) return true;
  }
  return false;
}
