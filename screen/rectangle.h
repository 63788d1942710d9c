// A rectangle of window coordinates cut to the window, the one rule by which change regions and
// copies into newscr stay inside the window whatever coordinates they are given; and the growing of
// a change region by a rectangle already inside, which the library's own callers use (a key press
// touches regions several times, so they skip the cut where their coordinates are inside anyway).
#pragma once

#include <cstdint>

#include "wendril/screen.h"

namespace wendril::detail {

struct Rectangle {
  std::int16_t top, left, bottom, right;  // inclusive, top <= bottom, left <= right
};

// The rectangle with corners (y0, x0) and (y1, x1), in either order, cut to the window's rows and
// columns. False, with `out` untouched, when no cell of it lies inside the window.
inline bool clip_to_window(const Window* win, int y0, int x0, int y1, int x1, Rectangle& out) {
  if (y0 > y1) {
    const int y = y0;
    y0 = y1;
    y1 = y;
  }
  if (x0 > x1) {
    const int x = x0;
    x0 = x1;
    x1 = x;
  }
  if (y1 < 0 || x1 < 0 || y0 >= win->maxy || x0 >= win->maxx) return false;
  out.top = static_cast<std::int16_t>(y0 < 0 ? 0 : y0);
  out.left = static_cast<std::int16_t>(x0 < 0 ? 0 : x0);
  out.bottom = static_cast<std::int16_t>(y1 >= win->maxy ? win->maxy - 1 : y1);
  out.right = static_cast<std::int16_t>(x1 >= win->maxx ? win->maxx - 1 : x1);
  return true;
}

// touch_region for a rectangle inside the window, corners in order: the region grows to cover it.
inline void grow_change_region(Window* win, std::int16_t top, std::int16_t left,
                               std::int16_t bottom, std::int16_t right) {
  // curscr's region is the whole screen for the whole run.
  if (win == curscr && (curscr->flags & WF_CHANGED) != 0) return;
  const bool had = (win->flags & WF_CHANGED) != 0;
  if (top < win->firsty || !had) win->firsty = top;
  if (left < win->firstx || !had) win->firstx = left;
  if (bottom > win->lasty || !had) win->lasty = bottom;
  if (right > win->lastx || !had) win->lastx = right;
  win->flags |= WF_CHANGED;
}

}  // namespace wendril::detail
