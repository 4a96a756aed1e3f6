#include "boot/console.h"

// Opaque to the optimiser, which would otherwise drop every call and every text.
[[gnu::noipa]] void put_console_char(char /*character*/) {}

void put_console_text(const char* text) {
  for (; *text != '\0'; ++text) put_console_char(*text);
}
