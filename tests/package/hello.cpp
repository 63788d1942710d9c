// The README's example program, built against the installed package so that it always compiles.
#include <wendril/screen.h>

int main() {
  using namespace wendril;
  initscr();
  set_window_flag(stdscr, 1, WF_KEYPAD);
  Window* win = newwin(5, 30, 10, 25);
  win->attrs = A_REVERSE;
  wclear(win);
  box(win, 0x70BA, 0x70CD);
  mvwprintw(win, 2, 3, "Hello from %s", "Wendril");
  wrefresh(stdscr);
  wrefresh(win);
  wgetch(stdscr);
  endwin();
}
