// The grammar of the command line: blank-separated tokens "name" or "name=value", with quotes to hold blanks.
#pragma once

/// Splits off the token at `text`, which is not blank, by writing NULs into it. `value` is null without an '='.
/// Returns the start of the next token, or the end of the text.
char* take_next_param(char* text, const char*& parameter, const char*& value);

char* skip_blanks(char* text);
