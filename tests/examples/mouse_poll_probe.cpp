// A program that polls the mouse and reads no key, the way many DOS programs wait for a click:
// it shows a line, then asks the adapter where the mouse is until the left button is held, shows
// where, and ends once it is released.
#include <time.h>

#include <cstdio>

#include <wendril/adapter.h>
#include <wendril/screen.h>

namespace {

using namespace wendril;

void pause_a_little() {
  const timespec ten_ms{0, 10'000'000};
  ::nanosleep(&ten_ms, nullptr);
}

}  // namespace

int main() {
  initscr();
  if (mouse_on() == 0) return 1;
  mvaddstr(0, 0, "Click to go on");
  refresh();
  MouseState state = mou_state();
  while ((state.buttons & 1) == 0) {
    pause_a_little();
    state = mou_state();
  }
  char text[48];
  std::snprintf(text, sizeof text, "Held at %d %d", state.row, state.column);
  mvaddstr(1, 0, text);
  refresh();
  while ((mou_state().buttons & 1) != 0) pause_a_little();
  mouse_off();
  endwin();
  return 0;
}
