// The refresh engine: brings window contents to the display while writing as few cells as
// possible, and moves and captures windows for overlapping output.
//
// Two full-screen images stand behind the display. curscr holds what the display shows; newscr
// holds the composed picture. A window reaches the display in two stages (wnoutrefresh copies its
// change region into newscr, doupdate writes where newscr differs from curscr) or directly
// (wrefresh with nothing pending compares the window with curscr). Whenever nothing is pending the
// two images agree over every cell a refresh has written: the direct path compares a window with
// curscr alone and keeps newscr right by storing each cell it writes into both.
//
// The cursor is hidden while cells are written: with BIOS output every cell written moves it, and
// it would otherwise run across the screen.
#include <algorithm>

#include "rectangle.h"
#include "wendril/adapter.h"
#include "wendril/screen.h"

namespace wendril {

namespace {

// The visibility asked for with curs_set: 0 keeps the cursor hidden after every refresh.
int cursor_visibility = 1;

bool has(const Window* win, std::uint16_t mask) { return (win->flags & mask) != 0; }
void clear_flags(Window* win, std::uint16_t mask) {
  win->flags &= static_cast<std::uint16_t>(~mask);
}

// Shows the cursor at the window's cursor, unless the window asks for it to stay hidden.
void place_cursor_for(const Window* win) {
  if (cursor_visibility == 0 || has(win, WF_LEAVE | WF_NOCURSOR)) return;
  vid_cursor_visible(1);
  curscr->curx = static_cast<std::int16_t>(win->begx + win->curx);
  curscr->cury = static_cast<std::int16_t>(win->begy + win->cury);
  vid_set_cursor(curscr->cury, curscr->curx);
}

void clear_display(std::uint16_t attrs) { vid_clear(attrs, LINES, COLS); }

// Shows cells[first] to cells[end - 1] on screen row `row` from screen column `column`: a run of
// cells that follow one another on the display goes out in one call.
void show_run(const Cell* cells, int first, int end, int row, int column) {
  vid_put_cells(cells + first, static_cast<std::int16_t>(end - first),
                static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

// A clear request of a window narrower than the screen stands for the whole display: after the
// clear, only a repaint of all of curscr puts back the cells outside the window, as the two-stage
// path does. Moves such a request from the window to curscr (the window's own is dropped even when
// curscr has one already); false when the window has none to move.
bool hand_clear_to_display(Window* win) {
  if (win == curscr || !has(win, WF_CLEAR) || has(win, WF_FULLSCREEN)) return false;
  clear_flags(win, WF_CLEAR);
  curscr->flags |= WF_CLEAR;
  return true;
}

// copy_to_newscr of a rectangle inside the window.
void copy_inside(const Window* win, const detail::Rectangle& cut) {
  if (!has(newscr, WF_TOUCHED)) {
    detail::grow_change_region(newscr, static_cast<std::int16_t>(win->begy + cut.top),
                               static_cast<std::int16_t>(win->begx + cut.left),
                               static_cast<std::int16_t>(win->begy + cut.bottom),
                               static_cast<std::int16_t>(win->begx + cut.right));
  }
  for (int r = cut.top; r <= cut.bottom; ++r) {
    const Cell* from = win->line[r];
    Cell* to = newscr->line[win->begy + r] + win->begx;
    std::copy(from + cut.left, from + cut.right + 1, to + cut.left);
  }
}

}  // namespace

std::int16_t curs_set(int visibility) {
  if (visibility < 0 || visibility > 2) return ERR;
  const int before = cursor_visibility;
  cursor_visibility = visibility;
  // Before initscr there is no display to hide the cursor on yet; the first refresh decides.
  if (visibility == 0 && curscr != nullptr) vid_cursor_visible(0);
  return static_cast<std::int16_t>(before);
}

std::int16_t wnoutrefresh(Window* win) {
  if (win == nullptr) return ERR;
  if (has(win, WF_CLEAR)) curscr->flags |= WF_CLEAR;
  // The window's own region is inside it: touch_region keeps it so.
  if (has(win, WF_CHANGED) || win == curscr) {
    copy_inside(win, {win->firsty, win->firstx, win->lasty, win->lastx});
  }
  // Set even when nothing was copied: a window without changes still decides where the next
  // doupdate puts the cursor.
  pending_window = win;
  if (win != curscr) clear_flags(win, WF_TOUCHED | WF_CHANGED | WF_CLEAR);
  return OK;
}

void copy_to_newscr(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1,
                    std::int16_t x1) {
  if (win == nullptr) return;
  detail::Rectangle cut{};
  if (detail::clip_to_window(win, y0, x0, y1, x1, cut)) copy_inside(win, cut);
}

std::int16_t doupdate() {
  if (pending_window == nullptr) return OK;
  vid_cursor_visible(0);
  bool force = pending_window == curscr;
  if (has(curscr, WF_CLEAR)) {
    clear_display(curscr->attrs);
    clear_flags(curscr, WF_CLEAR);
    touchwin(newscr);
    force = true;
  }
  // newscr's region is the union of every rectangle copied in since the last update; it is read
  // even when WF_CHANGED is clear (then it is the last update's region, whose cells already agree).
  for (int r = newscr->firsty; r <= newscr->lasty; ++r) {
    const Cell* composed = newscr->line[r];
    Cell* shown = curscr->line[r];
    const int last = newscr->lastx;
    for (int c = newscr->firstx; c <= last;) {
      // Past the cells that show what they should, then the run of those that do not.
      while (!force && c <= last && composed[c] == shown[c]) ++c;
      const int run = c;
      for (; c <= last && (force || composed[c] != shown[c]); ++c) shown[c] = composed[c];
      if (c > run) show_run(composed, run, c, r, run);
    }
  }
  clear_flags(newscr, WF_TOUCHED | WF_CHANGED);
  place_cursor_for(pending_window);
  pending_window = nullptr;
  return OK;
}

std::int16_t wrefresh(Window* win) {
  if (win == nullptr) return ERR;
  if (pending_window != nullptr) {
    wnoutrefresh(win);
    return doupdate();
  }
  Window* target = win;
  // With the request on curscr, the step below does the repaint of all of it.
  hand_clear_to_display(win);
  if (has(curscr, WF_CLEAR)) {
    if (has(win, WF_FULLSCREEN)) {
      // The window covers the whole display, so clearing before it is drawn is enough.
      clear_flags(curscr, WF_CLEAR);
      win->flags |= WF_CLEAR;
    } else {
      refresh_direct(win, false);
      target = curscr;
    }
  }
  vid_cursor_visible(0);
  if (has(target, WF_CHANGED | WF_CLEAR)) refresh_direct(target, true);
  place_cursor_for(win);
  return OK;
}

void refresh_direct(Window* win, bool output) {
  if (win == nullptr) return;
  if (output && hand_clear_to_display(win)) {
    // curscr takes the window's cells first, so that its repaint shows them.
    refresh_direct(win, false);
    refresh_direct(curscr, true);
    return;
  }
  bool force = win == curscr;
  if (has(win, WF_CLEAR) && output) {
    clear_display(win->attrs);
    clear_flags(win, WF_CLEAR);
    touchwin(win);
    force = true;
  } else if (!has(win, WF_CHANGED) && !force) {
    return;
  }
  for (int r = win->firsty; r <= win->lasty; ++r) {
    const int sr = win->begy + r;
    const Cell* from = win->line[r];
    // The row's cells in both images, from the window's column 0.
    Cell* shown_row = curscr->line[sr] + win->begx;
    Cell* composed_row = newscr->line[sr] + win->begx;
    const int last = win->lastx;
    for (int c = win->firstx; c <= last;) {
      // Past the cells that show what they should, then the run of those that do not.
      while (!force && c <= last && from[c] == shown_row[c]) ++c;
      const int run = c;
      for (; c <= last && (force || from[c] != shown_row[c]); ++c) {
        const Cell v = from[c];
        shown_row[c] = v;
        composed_row[c] = v;
      }
      if (output && c > run) show_run(from, run, c, sr, win->begx + run);
    }
  }
  if (win != curscr) clear_flags(win, WF_TOUCHED | WF_CHANGED);
}

std::int16_t mvwin(Window* win, std::int16_t y, std::int16_t x) {
  if (win == nullptr) return ERR;
  // In int: a 16-bit sum could wrap and pass the test.
  if (win->maxx + x > COLS || win->maxy + y > LINES || y < 0 || x < 0) return ERR;
  win->begx = x;
  win->begy = y;
  touchwin(win);
  return OK;
}

Window* save_under(Window* win, Window* save) {
  if (win == nullptr) return nullptr;
  if (save == nullptr) {
    save = newwin(win->maxy, win->maxx, win->begy, win->begx);
    if (save == nullptr) return nullptr;
    save->flags |= WF_LEAVE;
  }
  if (save->maxx != win->maxx || save->maxy != win->maxy) return nullptr;
  save->begy = win->begy;
  save->begx = win->begx;
  for (int r = win->maxy - 1; r >= 0; --r) {
    const Cell* composed = newscr->line[win->begy + r] + win->begx;
    Cell* to = save->line[r];
    std::copy_backward(composed, composed + win->maxx, to + win->maxx);
  }
  touchwin(save);
  return save;
}

}  // namespace wendril
