// Formatted output: the standard formatted-print family, written into a window with waddstr so that
// newline, tab, backspace and carriage return in the text act as in waddch.
#include <cstddef>
#include <cstdio>

#include "wendril/screen.h"

namespace wendril {
namespace {

// Each call formats into its own buffer; longer text is cut to what the buffer holds.
constexpr std::size_t kFormatBuffer = 512;

}  // namespace

std::int16_t vwprintw(Window* win, const char* fmt, va_list args) {
  if (win == nullptr || fmt == nullptr) return ERR;
  char text[kFormatBuffer];
  // A conversion that fails (a wide string with no multibyte form) leaves the buffer undefined:
  // nothing is written then.
  if (std::vsnprintf(text, sizeof text, fmt, args) < 0) return ERR;
  return waddstr(win, text);
}

std::int16_t wprintw(Window* win, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(win, fmt, args);
  va_end(args);
  return result;
}

std::int16_t printw(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(stdscr, fmt, args);
  va_end(args);
  return result;
}

std::int16_t mvwprintw(Window* win, std::int16_t y, std::int16_t x, const char* fmt, ...) {
  if (wmove(win, y, x) == ERR) return ERR;
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(win, fmt, args);
  va_end(args);
  return result;
}

std::int16_t mvprintw(std::int16_t y, std::int16_t x, const char* fmt, ...) {
  if (wmove(stdscr, y, x) == ERR) return ERR;
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(stdscr, fmt, args);
  va_end(args);
  return result;
}

}  // namespace wendril
