// Screen state, the life cycle of the library and of its windows, and change tracking.
//
// Every window lives until the program ends: no operation releases one, so the library keeps each
// record in a registry of its own. That keeps every record, with its row pointers and cells,
// reachable for as long as the process runs, even when the application has dropped its pointer.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "wendril/adapter.h"
#include "wendril/screen.h"

namespace wendril {

std::int16_t COLS = 80;
std::int16_t LINES = 25;
Window* stdscr = nullptr;
Window* curscr = nullptr;
Window* newscr = nullptr;
Window* pending_window = nullptr;
std::uint16_t input_mode = 0;
std::uint16_t pending_key = 0;

namespace {

#if defined(__clang__)
constexpr char kCompilerName[] = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr char kCompilerName[] = "GCC " __VERSION__;
#else
constexpr char kCompilerName[] = "C++";
#endif

// A window record together with the registry link that keeps it owned. Window is the first member,
// so the pointer handed out is the pointer to the allocation itself.
struct OwnedWindow {
  Window window;
  OwnedWindow* older;
};

OwnedWindow* registry_newest = nullptr;

constexpr Cell kBlank = 0x0020;

}  // namespace

// The library's identification record. It is never printed; initscr hands its first string on.
const char* const id_record[9] = {
    "\n\nWendril screen library, version " WENDRIL_VERSION,
    "\nCopyright Quillmoor. All rights reserved.",
    "\nCompiler:",
    kCompilerName,
    " Model:",
    "s",  // the memory model: small
    " Options:",
    "",
    "\n\n",
};

Window* initscr() {
  vid_set_columns(COLS, id_record[0]);
  curscr = newwin(0, 0, 0, 0);
  newscr = newwin(0, 0, 0, 0);
  stdscr = newwin(0, 0, 0, 0);
  // Every later operation works on the three screens, and initscr has no failure result to give:
  // a program that cannot have them cannot run. Memory for three screens is only missing when the
  // process is out of memory, or when COLS and LINES were set to no usable screen size.
  if (curscr == nullptr || newscr == nullptr || stdscr == nullptr) {
    std::fputs(
        "wendril: initscr: cannot make the screen windows (out of memory or bad COLS/LINES)\n",
        stderr);
    std::exit(1);
  }
  if ((curscr->flags & WF_FULLSCREEN) != 0) curscr->flags |= WF_CLEAR;
  return stdscr;
}

std::int16_t endwin() {
  vid_cursor_visible(1);
  vid_set_cursor(static_cast<std::int16_t>(LINES - 1), 1);
  return OK;
}

Window* newwin(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx) {
  // In int: a 16-bit sum such as begy + lines could wrap and pass the bounds test.
  const int rows = lines == 0 ? LINES - begy : lines;
  const int columns = cols == 0 ? COLS - begx : cols;
  if (begy < 0 || begx < 0 || rows < 1 || columns < 1) return nullptr;
  if (begy + rows > LINES || begx + columns > COLS) return nullptr;
  const std::uint16_t flags = rows == LINES && columns == COLS ? WF_FULLSCREEN : 0;
  return alloc_window(static_cast<std::int16_t>(rows), static_cast<std::int16_t>(columns), begy,
                      begx, flags);
}

Window* alloc_window(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx,
                     std::uint16_t flags) {
  // The row pointers start at the cell block, so a window needs at least one row and one column.
  if (lines < 1 || cols < 1) return nullptr;
  auto* owned = new (std::nothrow) OwnedWindow{};
  if (owned == nullptr) return nullptr;
  Window& win = owned->window;
  win.maxx = cols;
  win.maxy = lines;
  win.begx = begx;
  win.begy = begy;
  win.cury = win.curx = 0;
  win.attrs = 0;
  win.flags = flags;
  win.scrtop = win.scrbot = 0;

  const auto rows = static_cast<std::size_t>(lines);
  const auto columns = static_cast<std::size_t>(cols);
  win.line = new (std::nothrow) Cell*[rows];
  if (win.line == nullptr) {
    delete owned;
    return nullptr;
  }
  win.cells = new (std::nothrow) Cell[rows * columns];
  if (win.cells == nullptr) {
    delete[] win.line;
    delete owned;
    return nullptr;
  }
  for (std::size_t r = 0; r < rows; ++r) {
    win.line[r] = win.cells + r * columns;
    for (std::size_t c = 0; c < columns; ++c) win.line[r][c] = win.attrs | kBlank;
  }

  owned->older = registry_newest;
  registry_newest = owned;
  touchwin(&win);
  return &win;
}

std::int16_t set_window_flag(Window* win, std::int16_t on, std::uint16_t mask) {
  if (on != 0) {
    win->flags |= mask;
  } else {
    win->flags &= static_cast<std::uint16_t>(~mask);
  }
  return OK;
}

void touch_region(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1, std::int16_t x1) {
  // curscr's region is the whole screen for the whole run.
  if (win == curscr && (curscr->flags & WF_CHANGED) != 0) return;
  const bool had = (win->flags & WF_CHANGED) != 0;
  if (y0 < win->firsty || !had) win->firsty = y0;
  if (x0 < win->firstx || !had) win->firstx = x0;
  if (y1 > win->lasty || !had) win->lasty = y1;
  if (x1 > win->lastx || !had) win->lastx = x1;
  win->flags |= WF_CHANGED;
}

std::int16_t touchwin(Window* win) {
  if ((win->flags & WF_TOUCHED) == 0) {
    touch_region(win, 0, 0, static_cast<std::int16_t>(win->maxy - 1),
                 static_cast<std::int16_t>(win->maxx - 1));
  }
  win->flags |= WF_TOUCHED;
  return OK;
}

}  // namespace wendril
