// Window output: cursor movement, storing characters, clearing, line deletion and scrolling.
//
// Output changes only a window's cells and its change region; the display follows at the next
// refresh. Scrolling without WF_NOAUTO is the exception: it refreshes the window, scrolls the
// display rectangle through the BIOS and keeps curscr and newscr in step, so that a scrolling
// window never costs a rewrite of the rows that merely moved up.
#include <initializer_list>

#include "cells.h"
#include "wendril/adapter.h"
#include "wendril/screen.h"

namespace wendril {
namespace {

using detail::blank_of;
using detail::fill_row;
using detail::kSpace;
using detail::note_change;
using detail::valid_rows;

constexpr std::int16_t kTabWidth = 8;

bool inside(const Window* win, int y, int x) {
  return y >= 0 && y < win->maxy && x >= 0 && x < win->maxx;
}

// Stores one character cell and moves past it. No end test: the caller does that.
void store_char(Window* win, Cell ch) {
  win->line[win->cury][win->curx] = static_cast<Cell>(win->attrs | ch);
  note_change(win, win->cury, win->curx, win->cury, win->curx);
  ++win->curx;
}

// A tab stores blanks up to the next multiple of eight, each through waddch so that it wraps or
// scrolls like any other character. When one of them cannot be placed the tab has run off the end
// of the window, and says so.
std::int16_t add_tab(Window* win) {
  const auto count = static_cast<std::int16_t>(kTabWidth - win->curx % kTabWidth);
  std::int16_t result = OK;
  for (std::int16_t i = 0; i < count; ++i) {
    if (waddch(win, kSpace) == ERR) result = ERR;
  }
  return result;
}

}  // namespace

std::int16_t wmove(Window* win, std::int16_t y, std::int16_t x) {
  if (win == nullptr || !inside(win, y, x)) return ERR;
  win->cury = y;
  win->curx = x;
  return OK;
}

std::int16_t wmove_relative(Window* win, std::int16_t dy, std::int16_t dx) {
  if (win == nullptr) return ERR;
  const int y = win->cury + dy;
  const int x = win->curx + dx;
  if (!inside(win, y, x)) return ERR;
  win->cury = static_cast<std::int16_t>(y);
  win->curx = static_cast<std::int16_t>(x);
  return OK;
}

std::int16_t waddch(Window* win, Cell ch) {
  if (win == nullptr) return ERR;
  std::int16_t result = OK;
  switch (ch & 0xFF) {
    case 0x08:  // backspace: stops at the left edge
      if (win->curx > 0) --win->curx;
      break;
    case 0x09:
      result = add_tab(win);
      break;
    case 0x0A:  // newline: the line feed decides the result, the end test does not apply
      wclrtoeol(win);
      if ((input_mode & IM_NONL) == 0) win->curx = 0;
      return line_feed(win);
    case 0x0D:
      win->curx = 0;
      break;
    default:
      store_char(win, ch);
      break;
  }
  if (win->curx < win->maxx) return result;
  // Off the right edge: the line feed may scroll, and a scroll refreshes and places the cursor,
  // which must stay inside the window meanwhile.
  win->curx = static_cast<std::int16_t>(win->maxx - 1);
  if (line_feed(win) == OK) {
    win->curx = 0;
    return result;
  }
  // Nowhere to go: the cursor stays on the last cell, and the next character overwrites it.
  win->curx = static_cast<std::int16_t>(win->maxx - 1);
  return ERR;
}

std::int16_t waddstr(Window* win, const char* str) { return waddnstr(win, str, -1); }

std::int16_t waddnstr(Window* win, const char* str, int n) {
  if (win == nullptr || str == nullptr) return ERR;
  std::int16_t result = OK;
  for (const char* p = str; *p != '\0' && n != 0; ++p) {
    result = waddch(win, static_cast<Cell>(static_cast<unsigned char>(*p)));
    if (n > 0) --n;
  }
  return result;
}

std::int16_t mvwaddstr(Window* win, std::int16_t y, std::int16_t x, const char* str) {
  if (wmove(win, y, x) == ERR) return ERR;
  return waddstr(win, str);
}

std::int16_t wclrtoeol(Window* win) {
  if (win == nullptr) return ERR;
  fill_row(win->line[win->cury], win->curx, win->maxx, blank_of(win));
  note_change(win, win->cury, win->curx, win->cury, static_cast<std::int16_t>(win->maxx - 1));
  return OK;
}

std::int16_t wclrtobot(Window* win) {
  if (win == nullptr) return ERR;
  const Cell blank = blank_of(win);
  fill_row(win->line[win->cury], win->curx, win->maxx, blank);
  for (auto r = static_cast<std::int16_t>(win->cury + 1); r < win->maxy; ++r) {
    fill_row(win->line[r], 0, win->maxx, blank);
  }
  const auto last_row = static_cast<std::int16_t>(win->maxy - 1);
  // The rows below start at column 0; on the last row only the cursor's part changed.
  const std::int16_t left = win->cury == last_row ? win->curx : std::int16_t{0};
  note_change(win, win->cury, left, last_row, static_cast<std::int16_t>(win->maxx - 1));
  return OK;
}

std::int16_t werase(Window* win) {
  if (win == nullptr) return ERR;
  const Cell blank = blank_of(win);
  for (std::int16_t r = 0; r < win->maxy; ++r) fill_row(win->line[r], 0, win->maxx, blank);
  touchwin(win);
  win->cury = 0;
  win->curx = 0;
  return OK;
}

std::int16_t wclear(Window* win) {
  if (win == nullptr) return ERR;
  werase(win);
  // Only a window that covers the screen may ask for the display to be cleared: a smaller one
  // would wipe what other windows show.
  if ((win->flags & WF_FULLSCREEN) == 0) return ERR;
  win->flags = static_cast<std::uint16_t>(win->flags | WF_CLEAR);
  return OK;
}

std::int16_t wdeleteln(Window* win) {
  if (win == nullptr) return ERR;
  const auto last_row = static_cast<std::int16_t>(win->maxy - 1);
  rotate_lines(win, win->cury, last_row);
  note_change(win, win->cury, 0, last_row, static_cast<std::int16_t>(win->maxx - 1));
  if (win->cury == 0) win->flags = static_cast<std::uint16_t>(win->flags | WF_TOUCHED);
  return OK;
}

void rotate_lines(Window* win, std::int16_t top, std::int16_t bottom) {
  if (win == nullptr || !valid_rows(win, top, bottom)) return;
  Cell* const kept = win->line[top];
  for (std::int16_t i = static_cast<std::int16_t>(top + 1); i <= bottom; ++i) {
    win->line[i - 1] = win->line[i];
  }
  win->line[bottom] = kept;
  fill_row(kept, 0, win->maxx, blank_of(win));
}

std::int16_t line_feed(Window* win) {
  if (win == nullptr) return ERR;
  if (win->cury == win->maxy - 1) return scroll(win);
  if (win->scrbot != 0 && win->cury == win->scrbot) return scroll(win);
  if (win->cury >= win->maxy - 1) return ERR;
  ++win->cury;
  return OK;
}

std::int16_t scroll(Window* win) {
  if (win == nullptr || (win->flags & WF_SCROLL) == 0) return ERR;
  std::int16_t top = 0;
  auto bottom = static_cast<std::int16_t>(win->maxy - 1);
  if (win->scrbot != 0 && win->cury == win->scrbot) {
    top = win->scrtop;
    bottom = win->scrbot;
  }
  // A region the application set upside down or outside the window cannot be scrolled.
  if (!valid_rows(win, top, bottom)) return ERR;
  const auto last_col = static_cast<std::int16_t>(win->maxx - 1);

  if ((win->flags & WF_NOAUTO) != 0) {
    rotate_lines(win, top, bottom);
    note_change(win, top, 0, bottom, last_col);
    return OK;
  }

  // The display must show the window's cells before its rows are moved on the display. A narrow
  // window's rows are brought up to the window below without display writes, so every cell of the
  // scrolled rows must be on the display first, also where another window was shown over it since;
  // full-width images rotate with the display and follow whatever it shows.
  if (win->maxx != COLS) note_change(win, top, 0, bottom, last_col);
  wrefresh(win);
  vid_scroll_up(win->attrs, static_cast<std::int16_t>(win->begy + top), win->begx,
                static_cast<std::int16_t>(win->begy + bottom),
                static_cast<std::int16_t>(win->begx + last_col));
  rotate_lines(win, top, bottom);

  if (win->maxx != COLS) {
    // The images' rows are wider than the window's, so they cannot follow by rotation. Bring them
    // up to the window without writing to the display, which already shows the scrolled rows.
    note_change(win, top, 0, bottom, last_col);
    refresh_direct(win, false);
    return OK;
  }

  // Full-width rows: both images follow the display by rotating their row pointers as well. Their
  // new rows hold what the display's blanked row now holds, the window's blank: an image that said
  // otherwise would let a later refresh skip cells that the display shows differently.
  const auto screen_top = static_cast<std::int16_t>(win->begy + top);
  const auto screen_bottom = static_cast<std::int16_t>(win->begy + bottom);
  for (Window* image : {curscr, newscr}) {
    rotate_lines(image, screen_top, screen_bottom);
    fill_row(image->line[screen_bottom], 0, image->maxx, blank_of(win));
  }
  return OK;
}

}  // namespace wendril
