// Tests on NUL-terminated text, and on lists whose items are separated by commas.
#pragma once

bool has_prefix(const char* text, const char* prefix);
bool equals(const char* text, const char* word);
bool contains(const char* text, const char* word);

inline bool ends_item(char character) { return character == ',' || character == '\0'; }

/// What follows the next comma, or the end of the list.
const char* next_item(const char* item);

/// Whether an item of the list is exactly `word`.
bool list_contains_item(const char* list, const char* word);
