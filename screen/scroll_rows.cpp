// wscrl: a window's rows moved up or down by any number, the display's with them.
//
// Like scroll, a window that refreshes itself has its display rectangle moved by the BIOS and the
// two images' rows rotated, so that the next refresh writes only the rows that came free: a
// viewer's step back costs one row, not the screen.
#include <initializer_list>

#include "cells.h"
#include "wendril/adapter.h"
#include "wendril/screen.h"

namespace wendril {
namespace {

using detail::blank_of;
using detail::fill_row;

// The last row moves to the top and the rest down one; the row that came free is blanked.
void rotate_down(Window* win, std::int16_t top, std::int16_t bottom) {
  Cell* const kept = win->line[bottom];
  for (int i = bottom; i > top; --i) win->line[i] = win->line[i - 1];
  win->line[top] = kept;
  fill_row(kept, 0, win->maxx, blank_of(win));
}

// Rows top..bottom moved by `count` (up when positive); the rows that come free are blank with
// `blank`. The rotation blanks with the window's own attrs, so the blank is stored over it.
void move_rows(Window* win, std::int16_t top, std::int16_t bottom, int count, Cell blank) {
  for (int i = 0; i < count; ++i) {
    rotate_lines(win, top, bottom);
    fill_row(win->line[bottom], 0, win->maxx, blank);
  }
  for (int i = 0; i < -count; ++i) {
    rotate_down(win, top, bottom);
    fill_row(win->line[top], 0, win->maxx, blank);
  }
}

}  // namespace

std::int16_t wscrl(Window* win, int n) {
  if (win == nullptr || (win->flags & WF_SCROLL) == 0) return ERR;
  std::int16_t top = 0;
  auto bottom = static_cast<std::int16_t>(win->maxy - 1);
  if (win->scrbot != 0) {
    top = win->scrtop;
    bottom = win->scrbot;
  }
  // A region the application set upside down or outside the window cannot be scrolled.
  if (!detail::valid_rows(win, top, bottom)) return ERR;
  if (n == 0) return OK;
  // Further than the region is high blanks it all, as one more row would.
  const int height = bottom - top + 1;
  const int count = n > height ? height : (n < -height ? -height : n);
  const auto last_col = static_cast<std::int16_t>(win->maxx - 1);
  const Cell blank = blank_of(win);

  if ((win->flags & WF_NOAUTO) != 0) {
    move_rows(win, top, bottom, count, blank);
    detail::note_change(win, top, 0, bottom, last_col);
    return OK;
  }

  // The display must show the window's cells before its rows are moved there; a narrow window's
  // rows must all be shown, as they are brought up to the window below without display writes.
  if (win->maxx != COLS) detail::note_change(win, top, 0, bottom, last_col);
  wrefresh(win);
  vid_scroll(win->attrs, static_cast<std::int16_t>(count),
             static_cast<std::int16_t>(win->begy + top), win->begx,
             static_cast<std::int16_t>(win->begy + bottom),
             static_cast<std::int16_t>(win->begx + last_col));
  move_rows(win, top, bottom, count, blank);

  if (win->maxx != COLS) {
    // The images' rows are wider than the window's: they are brought up to the window without
    // writing to the display, which already shows the moved rows.
    detail::note_change(win, top, 0, bottom, last_col);
    refresh_direct(win, false);
    return OK;
  }
  // Full-width rows: the images rotate with the display, and their new rows hold the window's
  // blank, which the display's new rows hold.
  for (Window* image : {curscr, newscr}) {
    move_rows(image, static_cast<std::int16_t>(win->begy + top),
              static_cast<std::int16_t>(win->begy + bottom), count, blank);
  }
  return OK;
}

}  // namespace wendril
