// wgetnstr: a line typed into a window, echoed as it is typed, with Backspace and a length limit.
#include "wendril/screen.h"

namespace wendril {
namespace {

constexpr int kCtrlBackspace = 0x7F;

bool refreshes(const Window* win) { return (win->flags & WF_NOAUTO) == 0; }

// Echoes one character at the cursor; false, with the cell and the cursor as they were, when the
// window has no room left (the last cell of a window that may not scroll).
bool echo(Window* win, int ch) {
  const std::int16_t y = win->cury;
  const std::int16_t x = win->curx;
  const Cell before = win->line[y][x];
  if (waddch(win, static_cast<Cell>(ch)) == OK) return true;
  win->line[y][x] = before;
  wmove(win, y, x);
  return false;
}

// Takes the last character's echo back: the cursor one cell back (to the end of the row above
// where the line wrapped), and that cell blanked.
void unecho(Window* win) {
  if (win->curx > 0) {
    wmove_relative(win, 0, -1);
  } else if (win->cury > 0) {
    wmove(win, static_cast<std::int16_t>(win->cury - 1), static_cast<std::int16_t>(win->maxx - 1));
  }
  const std::int16_t y = win->cury;
  const std::int16_t x = win->curx;
  win->line[y][x] = static_cast<Cell>(win->attrs | ' ');
  touch_region(win, y, x, y, x);
}

std::int16_t read_line(Window* win, char* str, int n) {
  int length = 0;
  str[0] = '\0';
  if (refreshes(win)) wrefresh(win);
  for (;;) {
    const int key = wgetch(win);
    if (key == -1) return ERR;
    if (key == 0 && pending_key != 0) {
      (void)wgetch(win);  // the scan code of an extended key that was not translated
      continue;
    }
    if (key == KEY_ENTER || key == 0x0D) return OK;
    if (key == KEY_BACKSPACE || key == kCtrlBackspace) {
      if (length == 0) continue;
      str[--length] = '\0';
      unecho(win);
    } else if (key >= 0x20 && key <= 0xFF) {
      if (length >= n || !echo(win, key)) {
        beep();
        continue;
      }
      str[length++] = static_cast<char>(key);
      str[length] = '\0';
    } else {
      continue;
    }
    if (refreshes(win)) wrefresh(win);
  }
}

}  // namespace

std::int16_t wgetnstr(Window* win, char* str, int n) {
  if (win == nullptr || str == nullptr || n < 0) return ERR;
  // The line echoes itself; wgetch's echo would write every character twice. The setting comes
  // back however the read ends (a test's host may end it with an exception).
  struct EchoOff {
    std::uint16_t mode = input_mode;
    EchoOff() { input_mode = static_cast<std::uint16_t>(input_mode & ~IM_ECHO); }
    ~EchoOff() { input_mode = mode; }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
  } echo_off;
  return read_line(win, str, n);
}

}  // namespace wendril
