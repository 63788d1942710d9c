// delwin: a window made by the library released, the library's own screens and any other pointer
// refused, and a pending window's composed changes still shown after it is gone.
#include <gtest/gtest.h>

#include <cstdint>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

class DelwinTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
    vid_select(-1);
    wrefresh(stdscr);
    pc::reset_counters();
  }
};

TEST_F(DelwinTest, ReleasesAWindowOnceAndThenRefusesThePointer) {
  Window* popup = newwin(5, 12, 3, 4);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(delwin(popup), OK);
  // The registry no longer holds it: the dead pointer is refused without being read.
  EXPECT_EQ(delwin(popup), ERR);
}

TEST_F(DelwinTest, ReleasesWindowsInAnyOrder) {
  Window* a = newwin(2, 2, 0, 0);
  Window* b = newwin(2, 2, 1, 1);
  Window* c = newwin(2, 2, 2, 2);
  Window* save = save_under(b, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(delwin(b), OK);  // from the middle of the registry
  EXPECT_EQ(delwin(a), OK);  // the oldest
  EXPECT_EQ(delwin(save), OK);
  EXPECT_EQ(delwin(c), OK);
  EXPECT_EQ(delwin(b), ERR);
}

TEST_F(DelwinTest, RefusesTheLibrarysScreens) {
  for (Window* screen : {curscr, newscr, stdscr}) {
    const Window before = *screen;
    EXPECT_EQ(delwin(screen), ERR);
    EXPECT_EQ(screen->cells, before.cells);
    EXPECT_EQ(screen->flags, before.flags);
  }
  // Still usable: a character written to stdscr reaches the display.
  EXPECT_EQ(mvwaddch(stdscr, 2, 3, 'q'), OK);
  wrefresh(stdscr);
  EXPECT_EQ(display_cell(2, 3), 0x0771);
}

TEST_F(DelwinTest, RefusesAWindowTheLibraryDidNotMake) {
  Cell cells[6] = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  Cell* rows[2] = {cells, cells + 3};
  Window own{};
  own.line = rows;
  own.maxy = 2;
  own.maxx = 3;
  own.cells = cells;
  EXPECT_EQ(delwin(&own), ERR);
  EXPECT_EQ(own.cells, cells);
}

TEST_F(DelwinTest, AReleasedPopupLeavesWhatItShowedUntilTheBackgroundIsPutBack) {
  mvwaddstr(stdscr, 4, 4, "background");
  wrefresh(stdscr);
  Window* popup = newwin(3, 8, 3, 3);
  ASSERT_NE(popup, nullptr);
  Window* save = save_under(popup, nullptr);
  ASSERT_NE(save, nullptr);
  mvwaddstr(popup, 1, 1, "popup");
  wrefresh(popup);
  EXPECT_EQ(display_cell(4, 4) & 0xFF, 'p');
  ASSERT_EQ(delwin(popup), OK);
  EXPECT_EQ(display_cell(4, 4) & 0xFF, 'p') << "delwin itself draws nothing";
  wrefresh(save);
  ASSERT_EQ(delwin(save), OK);
  EXPECT_EQ(display_cell(4, 4) & 0xFF, 'b');
  EXPECT_EQ(display_cell(4, 9) & 0xFF, 'r');
}

struct PendingCase {
  const char* name;
  std::uint16_t flags;
  bool cursor_shown;
};

constexpr PendingCase kPendingCases[] = {
    {"cursor_shown", 0, true},
    {"leave", WF_LEAVE, false},
    {"nocursor", WF_NOCURSOR, false},
};

class DelwinPendingTest : public DelwinTest, public ::testing::WithParamInterface<PendingCase> {};

INSTANTIATE_TEST_SUITE_P(Cursor, DelwinPendingTest, ::testing::ValuesIn(kPendingCases),
                         NameOfCase{});

// wnoutrefresh put the window's cells into newscr; releasing it must neither leave pending_window
// pointing at freed memory nor lose those cells: the next doupdate shows them and places the
// cursor as the window would have.
TEST_P(DelwinPendingTest, TheComposedChangesAreShownByTheNextUpdate) {
  Window* popup = newwin(3, 8, 10, 20);
  ASSERT_NE(popup, nullptr);
  set_window_flag(popup, 1, GetParam().flags);
  mvwaddstr(popup, 1, 2, "hi");
  wnoutrefresh(popup);
  ASSERT_EQ(delwin(popup), OK);
  EXPECT_NE(pending_window, popup);
  ASSERT_NE(pending_window, nullptr);
  doupdate();
  EXPECT_EQ(pending_window, nullptr);
  EXPECT_EQ(display_cell(11, 22), 0x0768);
  EXPECT_EQ(display_cell(11, 23), 0x0769);
  const terminal::Picture shown = pc::snapshot();
  EXPECT_EQ(shown.cursor_visible(), GetParam().cursor_shown);
  if (GetParam().cursor_shown) {
    EXPECT_EQ(shown.cursor_row, 11);
    EXPECT_EQ(shown.cursor_column, 24);
  }
  // Another window refreshed afterwards decides the cursor as usual.
  Window* later = newwin(1, 5, 20, 0);
  wrefresh(later);
  EXPECT_TRUE(pc::snapshot().cursor_visible());
  EXPECT_EQ(pc::snapshot().cursor_row, 20);
}

TEST_F(DelwinTest, APendingWindowThatComposedNothingCostsTheNextUpdateNoCell) {
  Window* popup = newwin(3, 8, 10, 20);
  ASSERT_NE(popup, nullptr);
  wrefresh(popup);
  wnoutrefresh(popup);  // no changes: only the cursor was to be decided
  ASSERT_EQ(delwin(popup), OK);
  EXPECT_NE(pending_window, popup);
  pc::reset_counters();
  doupdate();
  EXPECT_EQ(pc::counters().cells_stored, 0u);
  EXPECT_EQ(pc::snapshot().cursor_row, 10);
  EXPECT_EQ(pc::snapshot().cursor_column, 20);
}

TEST_F(DelwinTest, APendingWindowReleasedAfterAnotherKeepsTheOthersChanges) {
  Window* first = newwin(1, 4, 2, 0);
  Window* second = newwin(1, 4, 5, 0);
  mvwaddstr(first, 0, 0, "one");
  mvwaddstr(second, 0, 0, "two");
  wnoutrefresh(first);
  wnoutrefresh(second);
  ASSERT_EQ(delwin(second), OK);
  doupdate();
  EXPECT_EQ(display_cell(2, 0) & 0xFF, 'o');
  EXPECT_EQ(display_cell(5, 0) & 0xFF, 't');
}

}  // namespace
}  // namespace wendril::test
