// The refresh engine's paths, one case at a time: the first update and its clear, the two-stage
// update, the direct refresh, curscr refreshed, mvwin and save_under.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

struct Cursor {
  bool visible;
  int row, column;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
  return out << (cursor.visible ? "visible" : "hidden") << " at (" << cursor.row << ", "
             << cursor.column << ")";
}

Cursor cursor_now() {
  const terminal::Picture shown = pc::snapshot();
  return {shown.cursor_visible(), shown.cursor_row, shown.cursor_column};
}

// Fills a window with a text pattern, every cell different from a blank.
void fill(Window* win, char first, Cell attrs = 0) {
  for (int r = 0; r < win->maxy; ++r) {
    for (int c = 0; c < win->maxx; ++c) {
      put(win, r, c, static_cast<Cell>(attrs | static_cast<Cell>(first + (r + c) % 26)));
    }
  }
}

// Every cell of the window shows on the display at the window's place.
void expect_shown(const Window* win) {
  const terminal::Picture shown = pc::snapshot();
  int wrong = 0;
  for (int r = 0; r < win->maxy; ++r) {
    for (int c = 0; c < win->maxx; ++c) {
      wrong += shown.at(win->begy + r, win->begx + c) != displayed(win->line[r][c]) ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0) << "cells of the window not on the display";
}

bool region_is_whole(const Window* win) {
  return win->firsty == 0 && win->firstx == 0 && win->lasty == win->maxy - 1 &&
         win->lastx == win->maxx - 1;
}

// The library started, its first update done with the given method, the counters reset.
class RefreshTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
  }
  // The first update, which clears the display, out of the way: stdscr shown in full.
  void show_stdscr(std::int16_t method = -1) {
    vid_select(method);
    wrefresh(stdscr);
    pc::reset_counters();
  }
};

class FirstRefreshTest : public RefreshTest, public ::testing::WithParamInterface<OutputSetup> {
 protected:
  std::uint8_t mode() const override { return GetParam().mode; }
};

TEST_P(FirstRefreshTest, MovesTheClearToStdscrAndWritesEveryCellOnce) {
  vid_select(GetParam().method);
  stdscr->cury = 3;
  stdscr->curx = 7;
  // What an earlier program left on the display.
  pc::poke16(GetParam().mode == 7 ? pc::kMonochromeSegment : pc::kColourSegment, 0, 0x1E58);
  pc::reset_counters();

  EXPECT_EQ(wrefresh(stdscr), OK);
  EXPECT_EQ(pc::counters().clears, 1u);
  EXPECT_EQ(cells_written(GetParam().method), 2000u);
  EXPECT_EQ(curscr->flags & WF_CLEAR, 0);
  EXPECT_EQ(stdscr->flags & (WF_CLEAR | WF_CHANGED | WF_TOUCHED), 0);
  expect_shown(stdscr);
  EXPECT_EQ(cursor_now(), (Cursor{true, 3, 7}));
}

INSTANTIATE_TEST_SUITE_P(Methods, FirstRefreshTest, ::testing::ValuesIn(kOutputSetups),
                         NameOfCase{});

TEST_F(RefreshTest, ANarrowWindowUnderAClearRequestRepaintsAllOfCurscr) {
  vid_select(-1);
  Window* win = newwin(5, 12, 3, 4);
  fill(win, 'a', A_BOLD);
  win->cury = 2;
  win->curx = 9;

  EXPECT_EQ(wrefresh(win), OK);
  EXPECT_EQ(pc::counters().clears, 1u);
  EXPECT_EQ(pc::counters().cells_stored, 2000u) << "curscr, now holding the window, is written";
  EXPECT_EQ(curscr->flags & WF_CLEAR, 0);
  expect_shown(curscr);
  expect_shown(win);
  EXPECT_EQ(display_cell(0, 0), 0x0720);
  EXPECT_EQ(cursor_now(), (Cursor{true, 5, 13}));

  // Both images hold the window now: refreshing it again finds nothing to write.
  pc::reset_counters();
  touchwin(win);
  wrefresh(win);
  EXPECT_EQ(pc::counters().cells_stored, 0u);
}

// A clear requested on a window narrower than the screen blanks the whole display; the cells
// outside the window must come back, or the display would differ from curscr from then on.
TEST_F(RefreshTest, AClearRequestOfANarrowWindowRepaintsTheRestOfTheScreen) {
  fill(stdscr, 'A');
  show_stdscr();
  Window* win = newwin(3, 6, 10, 20);
  fill(win, 'a', A_REVERSE);
  set_window_flag(win, 1, WF_CLEAR);

  wrefresh(win);
  EXPECT_EQ(pc::counters().clears, 1u);
  EXPECT_EQ(pc::counters().cells_stored, 2000u);
  expect_shown(curscr);
  expect_shown(win);
  EXPECT_EQ(display_cell(0, 0), displayed(stdscr->line[0][0]));
  EXPECT_EQ(win->flags & WF_CLEAR, 0);
  EXPECT_EQ(curscr->flags & WF_CLEAR, 0);
}

TEST_F(RefreshTest, AClearRequestTravelsThroughWnoutrefreshToCurscr) {
  fill(stdscr, 'A');
  show_stdscr();
  set_window_flag(stdscr, 1, WF_CLEAR);
  wnoutrefresh(stdscr);
  EXPECT_NE(curscr->flags & WF_CLEAR, 0);
  EXPECT_EQ(stdscr->flags & WF_CLEAR, 0);
  EXPECT_EQ(pc::counters().clears, 0u) << "nothing before doupdate";

  doupdate();
  EXPECT_EQ(pc::counters().clears, 1u);
  EXPECT_EQ(pc::counters().cells_stored, 2000u);
  EXPECT_EQ(curscr->flags & WF_CLEAR, 0);
  expect_shown(stdscr);
}

struct CursorCase {
  const char* name;
  std::uint16_t last_flags;  // flags of the last window given to wnoutrefresh
  bool visible;
};
constexpr CursorCase kCursorCases[] = {
    {"shown_at_the_last_window", 0, true},
    {"hidden_by_leave", WF_LEAVE, false},
    {"hidden_by_nocursor", WF_NOCURSOR, false},
};

class TwoStageTest : public RefreshTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(TwoStageTest, ShowsBothWindowsInOneUpdateAndPlacesTheCursorForTheLast) {
  show_stdscr();
  Window* a = newwin(4, 10, 2, 3);
  Window* b = newwin(3, 8, 12, 40);
  fill(a, 'a');
  fill(b, 'A');
  a->cury = 1;
  a->curx = 2;
  b->cury = 2;
  b->curx = 5;
  set_window_flag(b, 1, GetParam().last_flags);
  const Cursor before = cursor_now();

  wnoutrefresh(a);
  wnoutrefresh(b);
  EXPECT_EQ(pending_window, b);
  EXPECT_EQ(pc::counters().cells_stored, 0u) << "wnoutrefresh writes nothing";
  EXPECT_EQ(cursor_now(), before);
  EXPECT_EQ(a->flags & (WF_CHANGED | WF_TOUCHED), 0);

  EXPECT_EQ(doupdate(), OK);
  EXPECT_EQ(pc::counters().cells_stored, 4u * 10 + 3 * 8);
  EXPECT_EQ(pc::counters().clears, 0u);
  expect_shown(a);
  expect_shown(b);
  EXPECT_EQ(pending_window, nullptr);
  EXPECT_EQ(newscr->flags & (WF_CHANGED | WF_TOUCHED), 0);
  if (GetParam().visible) {
    EXPECT_EQ(cursor_now(), (Cursor{true, 14, 45}));
  } else {
    EXPECT_FALSE(cursor_now().visible);
  }
}

INSTANTIATE_TEST_SUITE_P(Cursor, TwoStageTest, ::testing::ValuesIn(kCursorCases), NameOfCase{});

// An update scans only newscr's region: the bounding rectangle of the change regions given to it
// since the last update, not the whole screen and not the whole windows.
TEST_F(RefreshTest, NewscrCollectsTheUnionOfTheRectanglesGivenToIt) {
  show_stdscr();
  Window* a = newwin(4, 10, 2, 3);
  wnoutrefresh(a);
  doupdate();  // newscr's region is the one just scanned from now on, no longer the whole screen
  put(a, 1, 2, 'x');
  put(a, 2, 4, 'y');
  Window* b = newwin(3, 8, 12, 40);

  wnoutrefresh(a);
  wnoutrefresh(b);
  EXPECT_EQ(newscr->flags & (WF_CHANGED | WF_TOUCHED), WF_CHANGED);
  EXPECT_EQ(newscr->firsty, 3);
  EXPECT_EQ(newscr->firstx, 5);
  EXPECT_EQ(newscr->lasty, 14);
  EXPECT_EQ(newscr->lastx, 47);
  doupdate();
  EXPECT_EQ(pc::counters().cells_stored, 2u) << "b's blanks are already on the display";
}

TEST_F(RefreshTest, DoupdateWithNothingPendingDoesNothing) {
  show_stdscr();
  fill(stdscr, 'A');
  EXPECT_EQ(doupdate(), OK);
  EXPECT_EQ(pc::counters().cells_stored, 0u);
  EXPECT_EQ(pc::counters().cursor_calls, 0u) << "the cursor is left alone";
  EXPECT_EQ(display_cell(0, 0), 0x0720);
}

TEST_F(RefreshTest, WnoutrefreshOfAnUnchangedWindowStillDecidesTheCursor) {
  show_stdscr();
  Window* win = newwin(2, 2, 20, 70);
  wrefresh(win);
  win->cury = 1;
  pc::reset_counters();

  wnoutrefresh(win);
  EXPECT_EQ(pending_window, win);
  doupdate();
  EXPECT_EQ(pc::counters().cells_stored, 0u);
  EXPECT_EQ(cursor_now(), (Cursor{true, 21, 70}));
}

// The cells already agree with curscr, so nothing is written; the cursor is still hidden for the
// update (read shape, hide), shown again (set shape) and placed (set position).
TEST_F(RefreshTest, ARefreshThatWritesNothingStillPlacesTheCursor) {
  Window* win = newwin(3, 5, 8, 30);
  fill(win, 'k');
  show_stdscr();
  wrefresh(win);
  win->cury = 2;
  win->curx = 4;
  touchwin(win);
  pc::reset_counters();

  EXPECT_EQ(wrefresh(win), OK);
  EXPECT_EQ(pc::counters().cells_stored, 0u);
  EXPECT_EQ(pc::counters().cursor_calls, 4u);
  EXPECT_EQ(cursor_now(), (Cursor{true, 10, 34}));
  EXPECT_EQ(win->flags & (WF_CHANGED | WF_TOUCHED), 0);
}

TEST_F(RefreshTest, WrefreshWithAWindowPendingTakesTheTwoStagePath) {
  show_stdscr();
  Window* pending = newwin(2, 10, 1, 1);
  Window* win = newwin(2, 10, 1, 5);  // overlaps the pending window, and is drawn over it
  fill(pending, 'a');
  fill(win, 'A', A_REVERSE);
  wnoutrefresh(pending);

  wrefresh(win);
  EXPECT_EQ(pending_window, nullptr);
  // The union of both rectangles: rows 1-2, columns 1-14; every cell differs from the blanks.
  EXPECT_EQ(pc::counters().cells_stored, 2u * 14);
  expect_shown(win);
  EXPECT_EQ(display_cell(1, 1), displayed(pending->line[0][0]));
  EXPECT_EQ(display_cell(2, 4), displayed(pending->line[1][3]));
  EXPECT_EQ(cursor_now(), (Cursor{true, 1, 5}));
}

TEST_F(RefreshTest, WrefreshOfCurscrRewritesEveryCell) {
  fill(stdscr, 'A');
  show_stdscr();
  // The display lost some cells behind the library's back; curscr still knows them.
  pc::poke16(pc::kColourSegment, 0, 0x4F21);
  pc::poke16(pc::kColourSegment, 2 * (24 * 80 + 79), 0x4F21);
  pc::reset_counters();

  wrefresh(curscr);
  EXPECT_EQ(pc::counters().cells_stored, 2000u);
  EXPECT_EQ(pc::counters().clears, 0u);
  expect_shown(stdscr);
  EXPECT_EQ(curscr->flags & (WF_CHANGED | WF_TOUCHED), WF_CHANGED | WF_TOUCHED)
      << "curscr's region stays whole";
}

TEST_F(RefreshTest, WnoutrefreshOfCurscrRewritesEveryCellAtTheUpdate) {
  fill(stdscr, 'A');
  show_stdscr();
  pc::poke16(pc::kColourSegment, 2 * (12 * 80 + 40), 0x4F21);
  pc::reset_counters();

  wnoutrefresh(curscr);
  doupdate();
  EXPECT_EQ(pc::counters().cells_stored, 2000u);
  expect_shown(stdscr);
}

TEST_F(RefreshTest, TheDirectPathKeepsNewscrInStepWithCurscr) {
  show_stdscr();
  Window* win = newwin(2, 3, 4, 4);
  fill(win, 'q');
  win->line[0][0] = 0x0020;  // already what both images hold there
  wrefresh(win);
  EXPECT_EQ(pc::counters().cells_stored, 5u);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(curscr->line[4 + r][4 + c], win->line[r][c]);
      EXPECT_EQ(newscr->line[4 + r][4 + c], win->line[r][c]);
    }
  }
}

// refresh_direct with output for a window carrying WF_CLEAR: the display is cleared, so all of it
// must be written again, not only the window (found by the fuzz target: a narrow window's clear
// left the rest of the display blank while curscr still held it).
struct ClearDirectCase {
  const char* name;
  std::int16_t rows, cols, y, x;
};

constexpr ClearDirectCase kClearDirectCases[] = {
    {"narrow_window", 3, 10, 5, 20},
    {"full_width_window", 2, 80, 10, 0},
    {"one_cell", 1, 1, 24, 79},
    {"the_screen_size", 25, 80, 0, 0},
};

class RefreshDirectClearTest : public RefreshTest,
                               public ::testing::WithParamInterface<ClearDirectCase> {};

INSTANTIATE_TEST_SUITE_P(Windows, RefreshDirectClearTest, ::testing::ValuesIn(kClearDirectCases),
                         NameOfCase{});

TEST_P(RefreshDirectClearTest, LeavesTheDisplayShowingCurscrWithTheWindow) {
  const ClearDirectCase& c = GetParam();
  show_stdscr();
  fill(stdscr, 'a', 0x1E00);
  wrefresh(stdscr);
  Window* win = newwin(c.rows, c.cols, c.y, c.x);
  ASSERT_NE(win, nullptr);
  fill(win, 'A', 0x4F00);
  win->flags |= WF_CLEAR;
  pc::reset_counters();
  refresh_direct(win, true);
  EXPECT_EQ(pc::counters().clears, 1u);
  expect_shown(win);
  const terminal::Picture shown = pc::snapshot();
  int wrong = 0;
  for (int r = 0; r < 25; ++r) {
    for (int col = 0; col < 80; ++col) {
      wrong += shown.at(r, col) != displayed(curscr->line[r][col]) ? 1 : 0;
      wrong += newscr->line[r][col] != curscr->line[r][col] ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0) << "display, curscr and newscr disagree";
  EXPECT_EQ(win->flags & WF_CLEAR, 0);
}

struct MvwinCase {
  const char* name;
  std::int16_t y, x;
  bool ok;
};
// A 5 x 12 window on 25 x 80.
constexpr MvwinCase kMvwinCases[] = {
    {"last_rows", 20, 0, true},
    {"one_row_past_the_bottom", 21, 0, false},
    {"last_columns", 0, 68, true},
    {"one_column_past_the_right", 0, 69, false},
    {"bottom_right_corner", 20, 68, true},
    {"home", 0, 0, true},
    {"above_the_top", -1, 0, false},
    {"left_of_the_screen", 0, -1, false},
    {"row_sum_past_16_bits", 32767, 0, false},
    {"column_sum_past_16_bits", 0, 32767, false},
};

class MvwinTest : public RefreshTest, public ::testing::WithParamInterface<MvwinCase> {};

TEST_P(MvwinTest, MovesOnlyWithinTheScreen) {
  const MvwinCase& c = GetParam();
  show_stdscr();
  Window* win = newwin(5, 12, 7, 9);
  fill(win, 'm');
  wrefresh(win);
  win->line[1][1] = 'Z';
  touch_region(win, 1, 1, 1, 1);
  const Window before = *win;
  pc::reset_counters();

  EXPECT_EQ(mvwin(win, c.y, c.x), c.ok ? OK : ERR);
  if (c.ok) {
    EXPECT_EQ(win->begy, c.y);
    EXPECT_EQ(win->begx, c.x);
    EXPECT_EQ(win->flags & (WF_CHANGED | WF_TOUCHED), WF_CHANGED | WF_TOUCHED);
    EXPECT_TRUE(region_is_whole(win));
  } else {
    EXPECT_EQ(win->begy, before.begy);
    EXPECT_EQ(win->begx, before.begx);
    EXPECT_EQ(win->flags, before.flags);
    EXPECT_EQ(win->firsty, 1);
    EXPECT_EQ(win->lastx, 1);
  }
  EXPECT_EQ(pc::counters().cells_stored, 0u) << "mvwin draws nothing";
  EXPECT_EQ(display_cell(7, 9), displayed(before.line[0][0]))
      << "the old place keeps its cells until a refresh";
}

INSTANTIATE_TEST_SUITE_P(Places, MvwinTest, ::testing::ValuesIn(kMvwinCases), NameOfCase{});

TEST_F(RefreshTest, SaveUnderMakesAWindowHoldingTheComposedCells) {
  fill(stdscr, 'A');
  show_stdscr();
  // Composed but not shown yet: save_under copies from newscr, not from the display.
  stdscr->line[6][11] = 0x1E2A;
  touch_region(stdscr, 6, 11, 6, 11);
  wnoutrefresh(stdscr);
  Window* win = newwin(4, 7, 5, 10);

  Window* save = save_under(win, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_NE(save, win);
  EXPECT_EQ(save->maxy, 4);
  EXPECT_EQ(save->maxx, 7);
  EXPECT_EQ(save->begy, 5);
  EXPECT_EQ(save->begx, 10);
  EXPECT_EQ(save->flags, WF_LEAVE | WF_CHANGED | WF_TOUCHED);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(save->line[r][c], stdscr->line[5 + r][10 + c]);
  }
  EXPECT_EQ(save->line[1][1], 0x1E2A);
  EXPECT_EQ(pc::counters().cells_stored, 0u);
}

TEST_F(RefreshTest, SaveUnderRefillsAndMovesAWindowOfTheSameSize) {
  fill(stdscr, 'A');
  show_stdscr();
  Window* win = newwin(3, 4, 2, 2);
  Window* save = save_under(win, nullptr);
  mvwin(win, 15, 60);
  save->flags = WF_LEAVE;

  EXPECT_EQ(save_under(win, save), save);
  EXPECT_EQ(save->begy, 15);
  EXPECT_EQ(save->begx, 60);
  EXPECT_EQ(save->flags, WF_LEAVE | WF_CHANGED | WF_TOUCHED);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(save->line[r][c], newscr->line[15 + r][60 + c]);
  }
}

struct SaveSizeCase {
  const char* name;
  std::int16_t rows, columns;
};
constexpr SaveSizeCase kSaveSizeCases[] = {
    {"fewer_rows", 2, 4},   {"more_rows", 4, 4},  {"fewer_columns", 3, 3},
    {"more_columns", 3, 5}, {"transposed", 4, 3},
};

class SaveUnderSizeTest : public RefreshTest, public ::testing::WithParamInterface<SaveSizeCase> {};

TEST_P(SaveUnderSizeTest, IsNullAndLeavesTheSaveWindowAsItWas) {
  fill(stdscr, 'A');
  show_stdscr();
  Window* win = newwin(3, 4, 2, 2);
  Window* save = newwin(GetParam().rows, GetParam().columns, 10, 10);
  save->line[0][0] = 'S';
  save->flags = 0;

  EXPECT_EQ(save_under(win, save), nullptr);
  EXPECT_EQ(save->begy, 10);
  EXPECT_EQ(save->begx, 10);
  EXPECT_EQ(save->flags, 0);
  EXPECT_EQ(save->line[0][0], 'S');
  EXPECT_EQ(save->line[0][1], 0x0020);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveUnderSizeTest, ::testing::ValuesIn(kSaveSizeCases),
                         NameOfCase{});

TEST_F(RefreshTest, SaveUnderIsNullWhenTheSaveWindowCannotBeMade) {
  Window* win = newwin(3, 4, 2, 2);
  const std::uint16_t flags = win->flags;
  AllocationFailure failure(1);
  EXPECT_EQ(save_under(win, nullptr), nullptr);
  EXPECT_EQ(win->flags, flags);
}

}  // namespace
}  // namespace wendril::test
