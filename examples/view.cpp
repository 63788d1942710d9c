// wendril-view FILE: a file viewer. The file's lines fill rows 0-23, a status line on row 24 says
// where in the file the view stands. Up and Down scroll one line, PgUp and PgDn a page, Home and
// End go to the start and the end, the mouse wheel three lines a step where the terminal reports
// it; Esc or q quits.
//
// Down and Up scroll the text window with wscrl: the window is as wide as the screen, so the
// display itself scrolls (a terminal is sent a shift of its rows) and only the line that comes in
// is written. Every other move rewrites the window's lines, and the refresh writes only the cells
// that differ from what the display shows.
#include <wendril/screen.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace wendril;

constexpr std::int16_t kTextRows = 24;
constexpr std::size_t kMaxLines = 100000;  // beyond this the file is shown cut

struct Viewer {
  std::string name;
  std::vector<std::string> lines;
  std::size_t top = 0;  // the file's line shown on row 0
  Window* text = nullptr;
  Window* status = nullptr;

  [[nodiscard]] std::size_t last_top() const {
    return lines.size() > kTextRows ? lines.size() - kTextRows : 0;
  }
};

// A file's lines with tabs expanded to the next multiple of 8 and carriage returns dropped, each
// cut at the screen's width; other bytes are shown as their code page 437 characters.
// Read with the C library's streams, which the DOS runtime has too.
bool read_lines(const char* path, std::vector<std::string>& lines) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  std::string shown;
  bool begun = false;  // a line without its newline yet
  auto finish = [&] {
    shown.resize(std::min<std::size_t>(shown.size(), 80));
    lines.push_back(shown);
    shown.clear();
    begun = false;
  };
  for (int ch; lines.size() < kMaxLines && (ch = std::fgetc(in)) != EOF;) {
    if (ch == '\n') {
      finish();
      continue;
    }
    begun = true;
    if (ch == '\r') continue;
    if (ch == '\t') {
      shown.append(8 - shown.size() % 8, ' ');
    } else {
      shown += static_cast<char>(ch);
    }
  }
  if (begun && lines.size() < kMaxLines) finish();
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  return !failed;
}

// Row `row` of the text window shows the file's line `index`, or nothing past the end. waddch
// stores every byte as its character except the four that act (backspace, tab, newline, carriage
// return): tabs and carriage returns are gone already, and a backspace is shown as a blank. The
// window may not scroll while lines are written (WF_SCROLL is on only around scroll()), so a line
// as wide as the window ends on the bottom row without moving the text.
void show_line(Viewer& v, std::int16_t row, std::size_t index) {
  const std::string empty;
  const std::string& line = index < v.lines.size() ? v.lines[index] : empty;
  wmove(v.text, row, 0);
  for (char ch : line) waddch(v.text, ch == '\b' ? ' ' : ch);
  // A full line leaves nothing to blank (and the cursor is on the next row or the last cell).
  if (line.size() < static_cast<std::size_t>(v.text->maxx)) wclrtoeol(v.text);
}

// Where the view stands, the file's name in what room is left, and the keys.
void show_status(Viewer& v) {
  constexpr std::int16_t kKeysColumn = 51;
  werase(v.status);
  const std::size_t first = v.lines.empty() ? 0 : v.top + 1;
  const std::size_t last = std::min(v.top + kTextRows, v.lines.size());
  mvwprintw(v.status, 0, 0, " lines %zu-%zu of %zu  ", first, last, v.lines.size());
  waddnstr(v.status, v.name.c_str(), std::max(0, kKeysColumn - 1 - v.status->curx));
  mvwaddstr(v.status, 0, kKeysColumn, "Arrows PgUp PgDn Home End Esc");
  wnoutrefresh(v.status);
}

void show_page(Viewer& v) {
  for (std::int16_t row = 0; row < kTextRows; ++row) {
    show_line(v, row, v.top + static_cast<std::size_t>(row));
  }
  wnoutrefresh(v.text);
}

// One line down or up: the window scrolls (and the display with it) and the line that comes in is
// written.
void scroll_by(Viewer& v, int lines) {
  if (lines > 0 ? v.top >= v.last_top() : v.top == 0) return;
  v.top = lines > 0 ? v.top + 1 : v.top - 1;
  set_window_flag(v.text, 1, WF_SCROLL);
  wscrl(v.text, lines);
  set_window_flag(v.text, 0, WF_SCROLL);
  if (lines > 0) {
    show_line(v, kTextRows - 1, v.top + kTextRows - 1);
  } else {
    show_line(v, 0, v.top);
  }
  wnoutrefresh(v.text);
}

void go_to(Viewer& v, std::size_t top) {
  v.top = std::min(top, v.last_top());
  show_page(v);
}

constexpr std::size_t kWheelLines = 3;

// The wheel's steps since the last key: down the file or up it.
void follow_the_wheel(Viewer& v) {
  MouseEvent event{};
  while (getmouse(&event) == OK) {
    if (event.button == BUTTON_WHEEL_DOWN) {
      for (std::size_t i = 0; i < kWheelLines; ++i) scroll_by(v, 1);
    } else if (event.button == BUTTON_WHEEL_UP) {
      go_to(v, v.top > kWheelLines ? v.top - kWheelLines : 0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wendril-view FILE\n");
    return 2;
  }
  Viewer v;
  v.name = argv[1];
  if (!read_lines(argv[1], v.lines)) {
    std::fprintf(stderr, "wendril-view: cannot read %s\n", argv[1]);
    return 1;
  }

  initscr();
  v.text = newwin(kTextRows, 0, 0, 0);
  v.status = newwin(1, 0, kTextRows, 0);
  // WF_KEYPAD turns the cursor and page keys into key codes; WF_LEAVE keeps the cursor hidden, as
  // a viewer has no place to type.
  set_window_flag(v.text, 1, WF_KEYPAD | WF_LEAVE);
  set_window_flag(v.status, 1, WF_LEAVE);
  if (mouse_on() != 0) set_window_flag(v.text, 1, WF_MOUSE);
  v.status->attrs = attr(BLACK, LIGHTGRAY);  // reverse video, on a monochrome display too
  show_page(v);

  for (;;) {
    show_status(v);
    doupdate();
    const int key = wgetch(v.text);
    // An extended key without a key code leaves its scan code for the next call: not a 'q'.
    if (key == 0 && pending_key != 0) (void)wgetch(v.text);
    if (key == 0x1B || key == 'q') break;
    const std::size_t page = kTextRows - 1;  // a page on keeps one line of the last
    switch (key) {
      case KEY_DOWN:
        scroll_by(v, 1);
        break;
      case KEY_UP:
        scroll_by(v, -1);
        break;
      case KEY_NPAGE:
        go_to(v, v.top + page);
        break;
      case KEY_PPAGE:
        go_to(v, v.top > page ? v.top - page : 0);
        break;
      case KEY_HOME:
        go_to(v, 0);
        break;
      case KEY_END:
        go_to(v, v.last_top());
        break;
      case KEY_MOUSE:
        follow_the_wheel(v);
        break;
      default:
        break;
    }
  }
  endwin();
  return 0;
}
