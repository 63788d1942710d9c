// Compiled, never run, by the format attribute checks: once with calls whose arguments match their
// formats (must compile), and once per form with a call that -Werror=format must refuse.
#include <wendril/screen.h>

namespace {

[[maybe_unused]] void calls(wendril::Window* win, va_list args) {
  using namespace wendril;
#if defined(FORMAT_CHECK_matching)
  printw("%d", 1);
  wprintw(win, "%s", "text");
  mvprintw(1, 2, "%c", 'c');
  mvwprintw(win, 1, 2, "%u", 3U);
  vwprintw(win, "%d", args);
#elif defined(FORMAT_CHECK_printw)
  printw("%d", "not a number");
#elif defined(FORMAT_CHECK_wprintw)
  wprintw(win, "%s", 42);
#elif defined(FORMAT_CHECK_mvprintw)
  mvprintw(1, 2, "%d %d", 1);
#elif defined(FORMAT_CHECK_mvwprintw)
  mvwprintw(win, 1, 2, "%s", 2.5);
#elif defined(FORMAT_CHECK_vwprintw)
  vwprintw(win, "%y", args);  // no such conversion
#endif
  static_cast<void>(win);
  static_cast<void>(args);
}

}  // namespace
