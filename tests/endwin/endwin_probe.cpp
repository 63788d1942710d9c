// A program that leaves the screen with endwin and carries on, for the tests that run it in a
// pseudo-terminal. `endwin_probe print`: a picture, a key, a last change shown with endwin, then
// lines printed as any program prints them (the key's character among them) and a line read from
// the terminal in its own modes.
// `endwin_probe shell`: a picture, a key, endwin and a shell (system("sh")), then wrefresh(curscr)
// and a key read take the terminal back; a key more ends it with endwin. `endwin_probe mouse`: the
// same shell-out by a program that has started the mouse.
#include <wendril/screen.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace wendril;

void draw_picture() {
  initscr();
  set_window_flag(stdscr, 1, WF_KEYPAD);
  stdscr->attrs = attr(YELLOW, BLUE);
  erase();
  mvaddstr(3, 4, "The picture before endwin");
  stdscr->attrs = attr(LIGHTGRAY, BLUE);
  mvaddstr(24, 4, "Press a key");
  refresh();
}

int print_after_endwin() {
  draw_picture();
  const int key = getch();
  mvaddstr(12, 4, "Goodbye");
  refresh();
  endwin();
  // The key's character in the terminal's UTF-8, not its code page 437 byte.
  std::printf("printed after endwin\nsecond line\nthe key: %s\n", key_utf8(key));
  std::fflush(stdout);
  char line[128] = {};
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 1;
  line[std::strcspn(line, "\n")] = '\0';
  std::printf("read: %s\n", line);
  return 0;
}

int shell_out(bool mouse) {
  draw_picture();
  if (mouse && mouse_on() != 0) set_window_flag(stdscr, 1, WF_MOUSE);
  getch();
  endwin();
  std::printf("leaving for a shell\n");
  std::fflush(stdout);
  const int status = std::system("sh");
  wrefresh(curscr);
  mvaddstr(5, 4, status == 0 ? "Back from the shell" : "The shell failed");
  refresh();
  getch();
  endwin();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "print") == 0) return print_after_endwin();
  if (argc == 2 && std::strcmp(argv[1], "shell") == 0) return shell_out(false);
  if (argc == 2 && std::strcmp(argv[1], "mouse") == 0) return shell_out(true);
  std::fprintf(stderr, "usage: endwin_probe print|shell|mouse\n");
  return 2;
}
