// Builds against the installed headers and libraries and runs on the headless PC, so that it needs
// no terminal: it proves that the package is whole and links.
#include <wendril/headless_host.h>
#include <wendril/screen.h>

#include <cstdio>

int main() {
  using namespace wendril;
  pc::install_headless();
  initscr();
  mvprintw(2, 4, "Hello from %s", "wendril");
  wrefresh(stdscr);
  endwin();
  const terminal::Picture shown = pc::snapshot();
  const bool ok = (shown.at(2, 4) & 0xFF) == 'H' && (shown.at(2, 15) & 0xFF) == 'w';
  std::puts(ok ? "consumer: the display shows the text" : "consumer: the display is wrong");
  return ok ? 0 : 1;
}
