// MOUSEKEY.COM: the library's mouse on the PC's own driver. It starts the screen and the mouse,
// makes the file READY, then reads a WF_MOUSE window's keys until a q: each KEY_MOUSE's events and
// each other key go to MOUSEKEY.OUT, one line each ("mouse_on 3", "event 1 12 40 1", "key 97").
#include <cstdio>
#include <cstring>

#include "wendril/dos/files.h"
#include "wendril/screen.h"

namespace {

char out[2048];
std::size_t used = 0;

void line(const char* text) {
  const std::size_t n = std::strlen(text);
  if (used + n + 2 > sizeof out) return;
  std::memcpy(out + used, text, n);
  used += n;
  out[used++] = '\r';
  out[used++] = '\n';
}

}  // namespace

int main() {
  using namespace wendril;
  initscr();
  char text[64];
  std::snprintf(text, sizeof text, "mouse_on %d", mouse_on());
  line(text);
  set_window_flag(stdscr, 1, WF_MOUSE | WF_KEYPAD);
  mvaddstr(0, 0, "Click, then q");
  refresh();
  const int ready = dos::create_file("READY");
  if (ready >= 0) dos::close_handle(ready);
  for (;;) {
    const int key = wgetch(stdscr);
    if (key == 'q') break;
    if (key != KEY_MOUSE) {
      std::snprintf(text, sizeof text, "key %d", key);
      line(text);
      continue;
    }
    MouseEvent event{};
    while (getmouse(&event) == OK) {
      std::snprintf(text, sizeof text, "event %d %d %d %d", event.button, event.row, event.column,
                    event.pressed);
      line(text);
    }
  }
  mouse_off();
  endwin();
  const int handle = dos::create_file("MOUSEKEY.OUT");
  if (handle < 0) return 2;
  dos::write_handle(handle, out, used);
  dos::close_handle(handle);
  return 0;
}
