// Lists whose items are separated by commas and end at a NUL.
#pragma once

#include <cstring>

inline bool ends_item(char character) { return character == ',' || character == '\0'; }

inline bool has_prefix(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

inline bool item_equals(const char* item, const char* word) {
  return has_prefix(item, word) && ends_item(item[strlen(word)]);
}

/// What follows the next comma, or the end of the list.
inline const char* next_item(const char* item) {
  while (!ends_item(*item)) ++item;
  return *item == ',' ? item + 1 : item;
}
