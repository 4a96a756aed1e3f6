#pragma once

/// Receives the boot path's texts a byte at a time, and discards them: nothing here knows the board's serial port.
/// It is the place for a breakpoint, or for a board's own output.
extern "C" void put_console_char(char character);

void put_console_text(const char* text);
