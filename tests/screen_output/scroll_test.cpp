// Scrolling: a window that runs off its last row (or the bottom of its scrolling region) moves its
// rows up by rotating row pointers, and unless WF_NOAUTO the display and both images follow at
// once.
#include <string>
#include <utility>
#include <vector>

#include "output_fixture.h"

namespace wendril::test {
namespace {

using RowPointers = std::vector<Cell*>;

RowPointers pointers(const Window* win) { return RowPointers(win->line, win->line + win->maxy); }

// The row pointers after rows top..bottom have rotated up by one.
RowPointers rotated(RowPointers rows, int top, int bottom) {
  Cell* const kept = rows[static_cast<std::size_t>(top)];
  for (int i = top + 1; i <= bottom; ++i) {
    rows[static_cast<std::size_t>(i - 1)] = rows[static_cast<std::size_t>(i)];
  }
  rows[static_cast<std::size_t>(bottom)] = kept;
  return rows;
}

// Every cell stored into display memory while it lives, as (row, column).
class StoreLog {
 public:
  StoreLog() { pc::set_store_log(&events_); }
  ~StoreLog() { pc::set_store_log(nullptr); }
  StoreLog(const StoreLog&) = delete;
  StoreLog& operator=(const StoreLog&) = delete;
  [[nodiscard]] std::vector<std::pair<int, int>> places() const {
    std::vector<std::pair<int, int>> out;
    for (const pc::StoreEvent& e : events_) out.emplace_back(e.row(), e.column());
    return out;
  }

 private:
  std::vector<pc::StoreEvent> events_;
};

class ScrollTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vid_select(1);  // direct output: every cell shown is one counted store
  }
};

TEST_F(ScrollTest, NewlineOnTheLastRowOfAFullScreenWindowScrollsDisplayAndBothImages) {
  set_window_flag(stdscr, 1, WF_SCROLL);
  fill_rows(stdscr);
  wrefresh(stdscr);
  wmove(stdscr, 24, 0);
  waddstr(stdscr, "new");  // "row24" becomes "new24", not shown yet
  const RowPointers window_rows = pointers(stdscr);
  const RowPointers current_rows = pointers(curscr);
  const RowPointers composed_rows = pointers(newscr);
  const Cell* const block = stdscr->cells;
  pc::reset_counters();
  StoreLog log;

  EXPECT_EQ(waddch(stdscr, '\n'), OK);

  // Shown before the scroll: the new row's text and the two cells the newline blanked, no more.
  EXPECT_EQ(log.places(), (std::vector<std::pair<int, int>>{{24, 0}, {24, 1}, {24, 3}, {24, 4}}));
  EXPECT_EQ(pc::counters().scrolls, 1U);
  EXPECT_EQ(pc::counters().clears, 0U);
  EXPECT_EQ(pointers(stdscr), rotated(window_rows, 0, 24));
  EXPECT_EQ(pointers(curscr), rotated(current_rows, 0, 24));
  EXPECT_EQ(pointers(newscr), rotated(composed_rows, 0, 24));
  EXPECT_EQ(stdscr->cells, block);
  EXPECT_EQ(stdscr->cury, 24);
  EXPECT_EQ(stdscr->curx, 0);
  EXPECT_EQ(pc::display_text(0, 0, 4), "row1");
  EXPECT_EQ(pc::display_text(23, 0, 5), "new  ");
  EXPECT_EQ(pc::display_text(24, 0, 80), std::string(80, ' '));
  expect_display_shows(stdscr);
  expect_image_holds(curscr, stdscr);
  expect_image_holds(newscr, stdscr);

  // Display and images agree, so showing the whole window again writes nothing.
  pc::reset_counters();
  touchwin(stdscr);
  wrefresh(stdscr);
  EXPECT_EQ(pc::counters().cells_stored, 0U);
}

TEST_F(ScrollTest, NarrowWindowScrollsItsRectangleAndWritesOnlyWhatDiffers) {
  mvwprintw(stdscr, 4, 0, "left");
  mvwprintw(stdscr, 4, 40, "right");
  wrefresh(stdscr);
  Window* win = shown_window(5, 20, 3, 10, WF_SCROLL);
  fill_rows(win);
  wrefresh(win);
  wmove(win, 4, 0);
  waddstr(win, "new");  // "row4" becomes "new4": the 'w' stays as it was
  const RowPointers window_rows = pointers(win);
  const RowPointers current_rows = pointers(curscr);
  pc::reset_counters();
  StoreLog log;

  EXPECT_EQ(waddch(win, '\n'), OK);

  EXPECT_EQ(log.places(), (std::vector<std::pair<int, int>>{{7, 10}, {7, 11}, {7, 13}}));
  EXPECT_EQ(pc::counters().scrolls, 1U);
  EXPECT_EQ(pointers(win), rotated(window_rows, 0, 4));
  EXPECT_EQ(pointers(curscr), current_rows) << "images of narrower windows are copied into";
  EXPECT_EQ(win->cury, 4);
  expect_display_shows(win);
  expect_image_holds(curscr, win);
  expect_image_holds(newscr, win);
  EXPECT_EQ(pc::display_text(4, 0, 4), "left");
  EXPECT_EQ(pc::display_text(4, 40, 5), "right");

  pc::reset_counters();
  touchwin(win);
  wrefresh(win);
  EXPECT_EQ(pc::counters().cells_stored, 0U);
}

struct RegionCase {
  const char* name;
  std::int16_t cols, x;  // 8 rows at screen row 2
  std::int16_t scrtop, scrbot;
  std::int16_t row;  // the newline's row, written after the row's text
  std::vector<std::string> rows_after;
  std::int16_t row_after;
  std::uint64_t display_scrolls;
};

TEST_F(ScrollTest, ScrollingRegionScrollsWhenTheNewlineIsOnItsBottomRow) {
  const std::vector<std::string> scrolled_2_to_5 = {"row0", "row1", "row3", "row4",
                                                    "row5", "    ", "row6", "row7"};
  const std::vector<std::string> unchanged = {"row0", "row1", "row2", "row3",
                                              "row4", "row5", "row6", "row7"};
  const std::vector<std::string> scrolled_all = {"row1", "row2", "row3", "row4",
                                                 "row5", "row6", "row7", "    "};
  const RegionCase cases[] = {
      {"full width, bottom of the region", 80, 0, 2, 5, 5, scrolled_2_to_5, 5, 1},
      {"full width, inside the region", 80, 0, 2, 5, 4, unchanged, 5, 0},
      {"full width, last row below the region", 80, 0, 2, 5, 7, scrolled_all, 7, 1},
      {"narrow, bottom of the region", 20, 30, 2, 5, 5, scrolled_2_to_5, 5, 1},
      {"narrow, region from the top",
       20,
       30,
       0,
       1,
       1,
       {"row1", "    ", "row2", "row3", "row4", "row5", "row6", "row7"},
       1,
       1},
      {"one-row region",
       20,
       30,
       3,
       3,
       3,
       {"row0", "row1", "row2", "    ", "row4", "row5", "row6", "row7"},
       3,
       1},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = shown_window(8, c.cols, 2, c.x, WF_SCROLL);
    fill_rows(win);
    wrefresh(win);
    win->scrtop = c.scrtop;
    win->scrbot = c.scrbot;
    wmove(win, c.row, 4);
    pc::reset_counters();
    EXPECT_EQ(waddch(win, '\n'), OK);
    for (std::size_t r = 0; r < 8; ++r) {
      EXPECT_EQ(row_text(win, static_cast<int>(r), 0, 4), c.rows_after[r]) << r;
    }
    EXPECT_EQ(win->cury, c.row_after);
    EXPECT_EQ(pc::counters().scrolls, c.display_scrolls);
    EXPECT_EQ(pc::counters().cells_stored, 0U);
    expect_display_shows(win);
    expect_image_holds(curscr, win);
    expect_image_holds(newscr, win);
    werase(stdscr);  // the next case starts from a blank display
    wrefresh(stdscr);
  }
}

TEST_F(ScrollTest, NoAutoScrollLeavesTheDisplayToTheNextRefresh) {
  Window* win = shown_window(5, 20, 3, 10, WF_SCROLL | WF_NOAUTO);
  fill_rows(win);
  wrefresh(win);
  const RowPointers current_rows = pointers(curscr);
  wmove(win, 4, 4);
  pc::reset_counters();

  EXPECT_EQ(waddch(win, '\n'), OK);

  EXPECT_EQ(pc::counters().scrolls, 0U);
  EXPECT_EQ(pc::counters().cells_stored, 0U);
  EXPECT_EQ(pointers(curscr), current_rows);
  EXPECT_EQ(row_text(win, 0, 0, 4), "row1");
  EXPECT_NE(win->flags & WF_CHANGED, 0);
  EXPECT_EQ(win->firsty, 0);
  EXPECT_EQ(win->lasty, 4);
  EXPECT_EQ(pc::display_text(3, 10, 4), "row0");
  wrefresh(win);
  expect_display_shows(win);
}

TEST_F(ScrollTest, WindowThatMayNotScrollRefuses) {
  Window* win = shown_window(5, 20, 3, 10);
  fill_rows(win);
  wrefresh(win);
  const RowPointers rows = pointers(win);
  pc::reset_counters();
  EXPECT_EQ(scroll(win), ERR);
  win->scrtop = 1;
  win->scrbot = 2;
  wmove(win, 2, 4);
  EXPECT_EQ(waddch(win, '\n'), ERR);
  EXPECT_EQ(win->cury, 2);
  EXPECT_EQ(pointers(win), rows);
  EXPECT_EQ(pc::counters().scrolls, 0U);
}

TEST_F(ScrollTest, RegionSetUpsideDownIsNotScrolled) {
  Window* win = shown_window(6, 20, 3, 10, WF_SCROLL);
  fill_rows(win);
  wrefresh(win);
  win->scrtop = 4;
  win->scrbot = 2;
  wmove(win, 2, 4);
  const RowPointers rows = pointers(win);
  pc::reset_counters();
  EXPECT_EQ(scroll(win), ERR);
  EXPECT_EQ(waddch(win, '\n'), ERR);
  EXPECT_EQ(win->cury, 2);
  EXPECT_EQ(pointers(win), rows);
  EXPECT_EQ(pc::counters().scrolls, 0U);
  expect_display_shows(win);
}

// The display blanks the row that comes free with the window's attrs, so the images must say so:
// otherwise a later plain blank at that place would be taken as already shown.
TEST_F(ScrollTest, FullWidthScrollLeavesTheImagesHoldingWhatTheDisplayShows) {
  set_window_flag(stdscr, 1, WF_SCROLL);
  stdscr->attrs = A_REVERSE;
  wmove(stdscr, 24, 0);
  ASSERT_EQ(waddch(stdscr, '\n'), OK);
  EXPECT_EQ(display_cell(24, 0), 0x7020);
  EXPECT_EQ(curscr->line[24][0], 0x7020);
  EXPECT_EQ(newscr->line[24][79], 0x7020);

  stdscr->attrs = A_NORMAL;
  wclrtoeol(stdscr);
  wrefresh(stdscr);
  EXPECT_EQ(display_cell(24, 0), 0x0720);
  EXPECT_EQ(display_cell(24, 79), 0x0720);
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// A window shown over part of a narrow scrolling window since that window's last refresh: the
// scroll must move the scrolling window's own cells, not the other window's, and curscr must still
// say what the display shows.
TEST_F(ScreenTest, NarrowScrollUnderAnotherWindowLeavesNoStrayCells) {
  Window* a = shown_window(2, 10, 0, 0, WF_SCROLL);
  Window* b = shown_window(1, 4, 1, 5);
  waddstr(b, "BBBB");
  wrefresh(b);
  wmove(a, 1, 9);
  waddch(a, '\n');
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(display_cell(0, c), 0x0720) << "column " << c;
    EXPECT_EQ(curscr->line[0][c], 0x0020) << "column " << c;
  }
}

// A character in the last column of the last row of a scrolling window: the scroll it causes
// refreshes the window, and the cursor it places must be inside the window.
TEST_F(ScreenTest, ScrollAtTheRightEdgeKeepsTheCursorInsideTheWindow) {
  set_window_flag(stdscr, 1, WF_SCROLL);
  wmove(stdscr, 24, 79);
  EXPECT_EQ(waddch(stdscr, 'x'), OK);
  EXPECT_LT(curscr->curx, 80);
  EXPECT_LT(pc::snapshot().cursor_column, 80);
  EXPECT_EQ(stdscr->cury, 24);
  EXPECT_EQ(stdscr->curx, 0);
}

}  // namespace
}  // namespace wendril::test
