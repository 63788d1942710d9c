// Builds against the installed headers and libraries and runs on the headless PC, so that it needs
// no terminal: it proves that the package is whole and links.
#include <wendril/cp437.h>
#include <wendril/headless_host.h>
#include <wendril/screen.h>
#include <wendril/terminal/cp437.h>

#include <cstdio>
#include <cstring>

int main() {
  using namespace wendril;
  pc::install_headless();
  initscr();
  mvprintw(2, 4, "Hello from %s", "wendril");
  // The code page 437 table, through the screen library and through both of its headers.
  mvwaddstr_utf8(stdscr, 3, 4, "caf\xC3\xA9");
  wrefresh(stdscr);
  endwin();
  const terminal::Picture shown = pc::snapshot();
  const bool ok = (shown.at(2, 4) & 0xFF) == 'H' && (shown.at(2, 15) & 0xFF) == 'w' &&
                  (shown.at(3, 7) & 0xFF) == 0x82 && std::strcmp(key_utf8(0x82), "\xC3\xA9") == 0 &&
                  unicode_to_cp437(U'\u00E9') == 0x82 &&
                  terminal::cp437_to_unicode(0x82) == U'\u00E9';
  std::puts(ok ? "consumer: the display shows the text" : "consumer: the display is wrong");
  return ok ? 0 : 1;
}
