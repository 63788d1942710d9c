// Screen state, the life cycle of the library and of its windows, and change tracking.
//
// The library keeps every window it makes in a registry of its own, until delwin releases it. That
// keeps every record, with its row pointers and cells, reachable for as long as it lives, even when
// the application has dropped its pointer, and lets delwin tell its own windows from any other
// pointer before it releases anything.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "rectangle.h"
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

// In int: a 16-bit sum such as begy + lines could wrap and pass the bounds test.
bool fits_on_screen(int rows, int columns, int begy, int begx) {
  return begy >= 0 && begx >= 0 && rows >= 1 && columns >= 1 && begy + rows <= LINES &&
         begx + columns <= COLS;
}

void release(OwnedWindow* owned) {
  delete[] owned->window.cells;
  delete[] owned->window.line;
  delete owned;
}

// A pending window being released: what was copied into newscr since the last doupdate must still
// reach the display (a null pending_window would leave it unshown, to surface at some later update
// over whatever was refreshed directly meanwhile), and nothing may point at the released record.
// newscr stands in for it, with the cursor place and visibility the window would have given.
void hand_over_pending(const Window* win) {
  constexpr std::uint16_t kCursorFlags = WF_LEAVE | WF_NOCURSOR;
  newscr->cury = static_cast<std::int16_t>(win->begy + win->cury);
  newscr->curx = static_cast<std::int16_t>(win->begx + win->curx);
  newscr->flags =
      static_cast<std::uint16_t>((newscr->flags & ~kCursorFlags) | (win->flags & kCursorFlags));
  pending_window = newscr;
}

}  // namespace

// The library's identification record. It is never printed; initscr hands its first string on.
namespace {
constexpr char kTitle[] = "\n\nWendril screen library, version " WENDRIL_VERSION;
}  // namespace

const char* const id_record[9] = {
    kTitle,        "\nCopyright Quillmoor. All rights reserved.",
    "\nCompiler:", kCompilerName,
    " Model:",
    "s",  // the memory model: small
    " Options:",   "",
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
    (void)std::fputs(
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
  vid_release();
  return OK;
}

Window* newwin(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx) {
  // In int: LINES - begy cannot wrap. alloc_window refuses a window that does not fit; a size
  // past the range of int16_t never belongs to one that does (its begy or begx is negative, or
  // LINES or COLS is), so it is refused whatever the size becomes on the way.
  const int rows = lines == 0 ? LINES - begy : lines;
  const int columns = cols == 0 ? COLS - begx : cols;
  const std::uint16_t flags = rows == LINES && columns == COLS ? WF_FULLSCREEN : 0;
  return alloc_window(static_cast<std::int16_t>(rows), static_cast<std::int16_t>(columns), begy,
                      begx, flags);
}

Window* alloc_window(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx,
                     std::uint16_t flags) {
  // The refresh engine addresses curscr and newscr at the window's screen cells, so a window off
  // the screen would have it store outside them; the row pointers start at the cell block, so a
  // window needs at least one row and one column.
  if (!fits_on_screen(lines, cols, begy, begx)) return nullptr;
  // WF_FULLSCREEN lets a window take the display's clear request, which only a window covering the
  // display may do; the change bits are set below, as for every new window.
  flags &= static_cast<std::uint16_t>(~(WF_CHANGED | WF_TOUCHED));
  if (lines != LINES || cols != COLS) flags &= static_cast<std::uint16_t>(~WF_FULLSCREEN);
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

std::int16_t delwin(Window* win) {
  if (win == nullptr || win == curscr || win == newscr || win == stdscr) return ERR;
  // Only a record found in the registry is touched: a foreign or released pointer is never read.
  OwnedWindow** link = &registry_newest;
  while (*link != nullptr && &(*link)->window != win) link = &(*link)->older;
  if (*link == nullptr) return ERR;
  OwnedWindow* owned = *link;
  *link = owned->older;
  if (pending_window == win) hand_over_pending(win);
  release(owned);
  return OK;
}

std::int16_t set_window_flag(Window* win, std::int16_t on, std::uint16_t mask) {
  if (win == nullptr) return ERR;
  // Whether a window covers the screen is a fact of its size, fixed at creation; curscr's change
  // region is the whole screen for the whole run.
  mask &= static_cast<std::uint16_t>(~WF_FULLSCREEN);
  if (win == curscr) mask &= static_cast<std::uint16_t>(~(WF_CHANGED | WF_TOUCHED));
  if (on != 0) {
    win->flags |= mask;
  } else {
    win->flags &= static_cast<std::uint16_t>(~mask);
  }
  // The change bits are what output and the refresh engine rely on. WF_TOUCHED tells them that the
  // region already covers the whole window, so that they stop recording changes: asked for, it is
  // made true. Without WF_CHANGED no region is valid, so none covers the window.
  if ((win->flags & WF_CHANGED) == 0) win->flags &= static_cast<std::uint16_t>(~WF_TOUCHED);
  if (on != 0 && (mask & WF_TOUCHED) != 0) {
    win->flags &= static_cast<std::uint16_t>(~WF_TOUCHED);
    touchwin(win);
  }
  return OK;
}

void touch_region(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1, std::int16_t x1) {
  if (win == nullptr) return;
  // The refresh engine reads and writes every cell of the region, so it must stay in the window.
  detail::Rectangle cut{};
  if (!detail::clip_to_window(win, y0, x0, y1, x1, cut)) return;
  detail::grow_change_region(win, cut.top, cut.left, cut.bottom, cut.right);
}

std::int16_t touchwin(Window* win) {
  if (win == nullptr) return ERR;
  if ((win->flags & WF_TOUCHED) == 0) {
    detail::grow_change_region(win, 0, 0, static_cast<std::int16_t>(win->maxy - 1),
                               static_cast<std::int16_t>(win->maxx - 1));
  }
  win->flags |= WF_TOUCHED;
  return OK;
}

}  // namespace wendril
