#include "stub/option_tokens.h"

#include "runtime/char_class.h"

namespace {

constexpr char quote = '"';

struct token_bounds {
  char* equals;  ///< The '=' that ends the parameter, or null.
  char* stop;    ///< The blank or the NUL that ends the token.
};

token_bounds scan_token(char* start, bool in_quotes) {
  token_bounds token = {nullptr, start};
  for (; *token.stop != '\0' && (in_quotes || !is_blank(*token.stop)); ++token.stop) {
    if (*token.stop == '=' && token.equals == nullptr && token.stop != start) token.equals = token.stop;
    if (*token.stop == quote) in_quotes = !in_quotes;
  }
  return token;
}

}  // namespace

char* take_next_param(char* text, const char*& parameter, const char*& value) {
  const bool token_is_quoted = *text == quote;
  char* const start = token_is_quoted ? text + 1 : text;
  const auto [equals, stop] = scan_token(start, token_is_quoted);
  const bool value_is_quoted = equals != nullptr && equals[1] == quote;
  char* const rest = skip_blanks(stop);

  parameter = start;
  value = nullptr;
  if (equals != nullptr) {
    *equals = '\0';
    value = value_is_quoted ? equals + 2 : equals + 1;
  }
  if ((token_is_quoted || value_is_quoted) && stop != start && stop[-1] == quote) stop[-1] = '\0';
  *stop = '\0';
  return rest;
}

char* skip_blanks(char* text) {
  while (is_blank(*text)) ++text;
  return text;
}
