// wendril-type: a typing window. What is typed appears in a framed window that scrolls when the
// text runs off its last row; Enter starts a new line, Tab goes to the next multiple of 8,
// Backspace takes back the last character of the line. A status line counts what was typed. Esc
// ends the program.
//
// The window echoes through waddch, so the library's own handling of tab, newline and the end of a
// row does the work: a character in the last column moves on to the next row, a newline on the
// bottom row scrolls the window (WF_SCROLL). IM_ECHO would echo too, but it would also echo the
// Esc that ends the program and a Backspace that only moves the cursor back.
#include <wendril/screen.h>

namespace {

using namespace wendril;

constexpr std::int16_t kFrameTop = 2;
constexpr std::int16_t kFrameRows = 14;
constexpr std::int16_t kFrameColumns = 62;
constexpr std::int16_t kFrameLeft = 9;

void show_status(Window* status, long typed, const Window* text) {
  werase(status);
  mvwprintw(status, 0, 1, "%ld keys typed   row %d column %d", typed, text->cury, text->curx);
  mvwaddstr(status, 0, 52, "Esc ends");
  wnoutrefresh(status);
}

}  // namespace

int main() {
  initscr();
  stdscr->attrs = attr(LIGHTGRAY, BLACK);
  mvaddstr(0, kFrameLeft, "Type here: Enter, Tab and Backspace work; the window scrolls.");
  wnoutrefresh(stdscr);

  Window* frame = newwin(kFrameRows, kFrameColumns, kFrameTop, kFrameLeft);
  frame->attrs = attr(WHITE, BLUE);
  werase(frame);
  box(frame, attr(LIGHTCYAN, BLUE) | 0xBA, attr(LIGHTCYAN, BLUE) | 0xCD);
  set_window_flag(frame, 1, WF_LEAVE);
  wnoutrefresh(frame);

  // The text goes into a window inside the frame, so scrolling never moves the border.
  Window* text = newwin(kFrameRows - 2, kFrameColumns - 2, kFrameTop + 1, kFrameLeft + 1);
  text->attrs = attr(WHITE, BLUE);
  werase(text);
  set_window_flag(text, 1, WF_SCROLL | WF_KEYPAD);

  Window* status = newwin(1, 0, 24, 0);
  status->attrs = A_REVERSE;
  set_window_flag(status, 1, WF_LEAVE);

  long typed = 0;
  for (;;) {
    show_status(status, typed, text);
    wnoutrefresh(text);  // last, so the cursor shows where the next character goes
    doupdate();
    const int key = wgetch(text);
    if (key == 0x1B) break;
    if (key == 0) {
      // An extended key without a key code (Alt-X, F11): its scan code, held in pending_key,
      // comes on the next call and must not be typed as a character. (Ctrl-2 gives 0 alone.)
      if (pending_key != 0) (void)wgetch(text);
      continue;
    }
    if (key == KEY_BACKSPACE) {
      // Back over the last character of this row, blanked; at the row's start there is none.
      if (text->curx > 0) waddstr(text, "\b \b");
    } else if (key == '\t' || key == '\n' || (key >= 0x20 && key <= 0xFF && key != 0x7F)) {
      waddch(text, key);
    } else {
      continue;  // function and cursor keys: nothing to type
    }
    ++typed;
  }
  endwin();
  return 0;
}
