// A started library on the headless PC, and ways to read windows and the display as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/screen_fixture.h"

namespace wendril::test {

// initscr, and the first refresh that takes its clear request, so that every test starts from a
// blank display that curscr and newscr describe, with the counters at zero.
class ScreenTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
    wrefresh(stdscr);
    pc::reset_counters();
  }

  // A window of the given size and place, already shown, so that only later changes are tracked.
  static Window* shown_window(std::int16_t rows, std::int16_t cols, std::int16_t y, std::int16_t x,
                              std::uint16_t flags = 0) {
    Window* win = newwin(rows, cols, y, x);
    EXPECT_NE(win, nullptr);
    if (win == nullptr) return nullptr;
    set_window_flag(win, 1, flags);
    wrefresh(win);
    pc::reset_counters();
    return win;
  }
};

// The characters (low bytes) of `count` cells of a window row from `col`; the whole row by default.
inline std::string row_text(const Window* win, int row, int col = 0, int count = -1) {
  if (count < 0) count = win->maxx - col;
  std::string text;
  for (int c = col; c < col + count; ++c) text += static_cast<char>(win->line[row][c] & 0xFF);
  return text;
}

// What the display holds for a stored cell: an attribute without colour bits gets foreground 7.
inline std::uint16_t as_shown(std::uint16_t cell) {
  return (cell & 0x7700) == 0 ? static_cast<std::uint16_t>(cell | 0x0700) : cell;
}

// Every cell of the window as the display shows it at the window's place, compared row by row.
inline void expect_display_shows(const Window* win) {
  const terminal::Picture shown = pc::snapshot();
  for (int r = 0; r < win->maxy; ++r) {
    std::vector<std::uint16_t> expected, actual;
    for (int c = 0; c < win->maxx; ++c) {
      expected.push_back(as_shown(win->line[r][c]));
      actual.push_back(shown.at(win->begy + r, win->begx + c));
    }
    ASSERT_EQ(actual, expected) << "window row " << r;
  }
}

// Every cell of `image` (curscr or newscr) under the window equals the window's cell.
inline void expect_image_holds(const Window* image, const Window* win) {
  for (int r = 0; r < win->maxy; ++r) {
    const Cell* under = image->line[win->begy + r] + win->begx;
    ASSERT_EQ(std::vector<Cell>(under, under + win->maxx),
              std::vector<Cell>(win->line[r], win->line[r] + win->maxx))
        << "window row " << r;
  }
}

// Writes one distinct line of text into each row of a window, without moving its cursor.
inline void fill_rows(Window* win, const std::string& prefix = "row") {
  const std::int16_t y = win->cury;
  const std::int16_t x = win->curx;
  for (std::int16_t r = 0; r < win->maxy; ++r) {
    wmove(win, r, 0);
    const std::string text = prefix + std::to_string(r);
    for (char ch : text) {
      if (win->curx < win->maxx - 1) waddch(win, static_cast<unsigned char>(ch));
    }
  }
  wmove(win, y, x);
}

}  // namespace wendril::test
