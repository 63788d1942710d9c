// Editing a window in place: a character inserted or deleted in the cursor's row, a row inserted
// at the cursor's. Cells move within a row; rows move by their pointers, as scrolling moves them.
#include <algorithm>

#include "cells.h"
#include "wendril/screen.h"

namespace wendril {

std::int16_t winsch(Window* win, Cell ch) {
  if (win == nullptr) return ERR;
  Cell* row = win->line[win->cury];
  std::copy_backward(row + win->curx, row + win->maxx - 1, row + win->maxx);
  row[win->curx] = static_cast<Cell>(win->attrs | ch);
  detail::note_change(win, win->cury, win->curx, win->cury,
                      static_cast<std::int16_t>(win->maxx - 1));
  return OK;
}

std::int16_t wdelch(Window* win) {
  if (win == nullptr) return ERR;
  Cell* row = win->line[win->cury];
  std::copy(row + win->curx + 1, row + win->maxx, row + win->curx);
  row[win->maxx - 1] = detail::blank_of(win);
  detail::note_change(win, win->cury, win->curx, win->cury,
                      static_cast<std::int16_t>(win->maxx - 1));
  return OK;
}

std::int16_t winsertln(Window* win) {
  if (win == nullptr) return ERR;
  const auto last_row = static_cast<std::int16_t>(win->maxy - 1);
  Cell* const freed = win->line[last_row];
  for (int r = last_row; r > win->cury; --r) win->line[r] = win->line[r - 1];
  win->line[win->cury] = freed;
  detail::fill_row(freed, 0, win->maxx, detail::blank_of(win));
  detail::note_change(win, win->cury, 0, last_row, static_cast<std::int16_t>(win->maxx - 1));
  // From the top row down, every row changed: as wdeleteln says, the whole window.
  if (win->cury == 0) win->flags |= WF_TOUCHED;
  return OK;
}

}  // namespace wendril
