/*
 * Splits a command tail at unquoted blanks into zero-terminated arguments packed one after another
 * in out.
 */
#include "wendril/dos/command_line.h"

namespace wendril::dos {

int split_command_tail(const char* tail, std::size_t length, char* out) {
  int count = 0;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < length && tail[i] != '\r'; ++i) {
    const char c = tail[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_argument) *out++ = '\0';
      in_argument = false;
      continue;
    }
    if (!in_argument) ++count;
    in_argument = true;
    // Quotes are dropped but still start an argument, so "" gives an empty one.
    if (c == '"') {
      quoted = !quoted;
    } else {
      *out++ = c;
    }
  }
  if (in_argument) *out = '\0';
  return count;
}

}  // namespace wendril::dos
