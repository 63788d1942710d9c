// Horizontal and vertical lines from the cursor, as curses draws them.
#include "cells.h"
#include "wendril/screen.h"

namespace wendril {
namespace {

// Up to n cells from the cursor, a step of (dy, dx) at a time, stopping at the window's edge.
std::int16_t draw_line(Window* win, Cell ch, int n, int dy, int dx) {
  if (win == nullptr) return ERR;
  const auto cell = static_cast<Cell>(win->attrs | ch);
  int y = win->cury;
  int x = win->curx;
  int last_y = y;
  int last_x = x;
  for (int i = 0; i < n && y < win->maxy && x < win->maxx; ++i) {
    win->line[y][x] = cell;
    last_y = y;
    last_x = x;
    y += dy;
    x += dx;
  }
  if (n > 0) {
    detail::note_change(win, win->cury, win->curx, static_cast<std::int16_t>(last_y),
                        static_cast<std::int16_t>(last_x));
  }
  return OK;
}

}  // namespace

std::int16_t whline(Window* win, Cell ch, int n) {
  return draw_line(win, ch == 0 ? ACS_HLINE : ch, n, 0, 1);
}

std::int16_t wvline(Window* win, Cell ch, int n) {
  return draw_line(win, ch == 0 ? ACS_VLINE : ch, n, 1, 0);
}

}  // namespace wendril
