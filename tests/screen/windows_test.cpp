// Screen state and windows: initscr, newwin and alloc_window, flags, change tracking, endwin.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

using WindowsTest = HeadlessTest;

// The record of a window as new: blank, homed, with its whole area changed.
void expect_new_window(const Window* win, int rows, int columns, int begy, int begx,
                       std::uint16_t creation_flags) {
  // A null window ends this helper at once, before the checks below read through the pointer. It
  // ends only the helper: a fatal assertion in a void function returns to its caller, and the
  // calling test goes on.
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->maxy, rows);
  EXPECT_EQ(win->maxx, columns);
  EXPECT_EQ(win->begy, begy);
  EXPECT_EQ(win->begx, begx);
  EXPECT_EQ(win->cury, 0);
  EXPECT_EQ(win->curx, 0);
  EXPECT_EQ(win->attrs, 0);
  EXPECT_EQ(win->scrtop, 0);
  EXPECT_EQ(win->scrbot, 0);
  // The whole flags word is compared, so a stray bit fails as well. Callers pass only the bits the
  // window was made with, since the two change bits are added here.
  EXPECT_EQ(win->flags, creation_flags | WF_CHANGED | WF_TOUCHED);
  EXPECT_EQ(win->firsty, 0);
  EXPECT_EQ(win->firstx, 0);
  // The region's bounds are inclusive: a window of 5 rows and 12 columns ends at lasty 4 and lastx
  // 11.
  EXPECT_EQ(win->lasty, rows - 1);
  EXPECT_EQ(win->lastx, columns - 1);
  // Blank cells are counted instead of checked one by one, so a bad window of 25 x 80 gives one
  // failure and not 2000.
  int non_blank = 0;
  for (int r = 0; r < rows; ++r) {
    // The rows of a new window lie one after another in a single block. With 12 columns, row 2
    // begins at cell 24.
    EXPECT_EQ(win->line[r], win->cells + r * columns) << "row " << r;
    for (int c = 0; c < columns; ++c) non_blank += win->line[r][c] != 0x0020 ? 1 : 0;
  }
  EXPECT_EQ(non_blank, 0);
}

// The request for a window and its expected result. The size made and the fullscreen flag are read
// only when `made` is true, so the refused cases hold zeros there.
struct NewwinCase {
  const char* name;
  std::int16_t lines, cols, begy, begx;
  bool made;
  int rows, columns;  // the size made, when made
  bool fullscreen;
};

// A zero size reaches from the origin to the screen's edge: origin (5, 10) on 25 x 80 gives 25 - 5
// = 20 rows and 80 - 10 = 70 columns. A window may end exactly on the edge: 4 rows from row 21 end
// at 25 and fit, while 5 rows end at 26 and are refused. Fullscreen goes by the size that results,
// so an explicit 25 x 80 has it too.
constexpr NewwinCase kNewwinCases[] = {
    {"zeros_make_the_whole_screen", 0, 0, 0, 0, true, 25, 80, true},
    {"zeros_reach_to_the_edges", 0, 0, 5, 10, true, 20, 70, false},
    {"explicit_screen_size_is_fullscreen", 25, 80, 0, 0, true, 25, 80, true},
    {"one_row_short_is_not_fullscreen", 24, 80, 1, 0, true, 24, 80, false},
    {"one_column_short_is_not_fullscreen", 25, 79, 0, 0, true, 25, 79, false},
    {"fits_on_the_last_rows", 4, 12, 21, 5, true, 4, 12, false},
    {"one_row_past_the_bottom", 5, 12, 21, 5, false, 0, 0, false},
    {"one_column_past_the_right", 5, 12, 0, 69, false, 0, 0, false},
    {"the_last_cell", 1, 1, 24, 79, true, 1, 1, false},
    {"zero_columns_at_the_last_column", 1, 0, 0, 79, true, 1, 1, false},
    {"origin_below_the_screen", 1, 1, 25, 0, false, 0, 0, false},
    {"zero_rows_from_below_the_screen_leave_none", 0, 5, 25, 0, false, 0, 0, false},
    {"zero_columns_from_the_right_edge_leave_none", 5, 0, 0, 80, false, 0, 0, false},
    {"negative_rows", -1, 5, 0, 0, false, 0, 0, false},
    {"negative_columns", 5, -1, 0, 0, false, 0, 0, false},
    {"negative_row_origin", 5, 5, -1, 0, false, 0, 0, false},
    {"negative_column_origin", 5, 5, 0, -1, false, 0, 0, false},
    {"negative_origin_with_zero_size", 0, 0, -1, -1, false, 0, 0, false},
    // begy + lines wraps to a negative 16-bit value; the bound must still hold.
    {"row_sum_past_16_bits", 2, 1, 32767, 0, false, 0, 0, false},
    {"column_sum_past_16_bits", 1, 2, 0, 32767, false, 0, 0, false},
    {"huge_size", 32767, 32767, 0, 0, false, 0, 0, false},
};

class NewwinTest : public HeadlessTest, public ::testing::WithParamInterface<NewwinCase> {};

TEST_P(NewwinTest, MakesTheWindowOrNull) {
  const NewwinCase& c = GetParam();
  Window* win = newwin(c.lines, c.cols, c.begy, c.begx);
  // A refused request has no record to look at, so the case ends here.
  if (!c.made) {
    EXPECT_EQ(win, nullptr);
    return;
  }
  expect_new_window(win, c.rows, c.columns, c.begy, c.begx, c.fullscreen ? WF_FULLSCREEN : 0);
  // Making a window draws nothing.
  EXPECT_EQ(pc::counters().cells_stored + pc::counters().bios_writes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewwinTest, ::testing::ValuesIn(kNewwinCases), NameOfCase{});

// newwin takes its limits from LINES and COLS at the time of the call. With 12 and 40 set, zeros
// give a fullscreen window of that size, and one column or one row more is refused.
TEST_F(WindowsTest, NewwinFollowsTheScreenSizeSetBeforehand) {
  COLS = 40;
  LINES = 12;
  expect_new_window(newwin(0, 0, 0, 0), 12, 40, 0, 0, WF_FULLSCREEN);
  EXPECT_EQ(newwin(1, 41, 0, 0), nullptr);
  EXPECT_EQ(newwin(13, 1, 0, 0), nullptr);
}

// alloc_window takes the size literally. A zero, which newwin reads as "up to the edge", is an
// empty window here and gives null. The arguments after the size are the origin and the creation
// flags.
TEST_F(WindowsTest, AllocWindowRefusesAnEmptyWindow) {
  EXPECT_EQ(alloc_window(0, 5, 0, 0, 0), nullptr);
  EXPECT_EQ(alloc_window(5, 0, 0, 0, 0), nullptr);
  expect_new_window(alloc_window(2, 3, 4, 5, WF_SCROLL), 2, 3, 4, 5, WF_SCROLL);
}

// The record, the row pointers and the cell block are three allocations; a failure at each one
// gives null. What was allocated before the failure is released: the sanitizer build's leak check
// fails this test otherwise.
TEST_F(WindowsTest, NewwinIsNullWhenAnyAllocationFails) {
  for (int nth = 1; nth <= 3; ++nth) {
    // The counter runs from the start of the program, so only the difference between two readings
    // says what one call attempted.
    const int before = nothrow_allocations();
    {
      // The inner block ends the guard's life before the next round, which disarms the failure
      // even when the expectation fails.
      AllocationFailure failure(nth);
      EXPECT_EQ(newwin(5, 12, 2, 3), nullptr) << "allocation " << nth << " failing";
    }
    // The failing attempt is counted too: with the second allocation failing, the record and the
    // row pointers were tried and the cell block was not, which makes 2.
    EXPECT_EQ(nothrow_allocations() - before, nth) << "allocations stop at the failing one";
  }
  // With nothing armed any more the same call succeeds, which shows that the nulls above came from
  // the failed allocations and not from the size or place.
  const int before = nothrow_allocations();
  expect_new_window(newwin(5, 12, 2, 3), 5, 12, 2, 3, 0);
  EXPECT_EQ(nothrow_allocations() - before, 3);
}

TEST_F(WindowsTest, InitscrMakesThreeBlankScreensAndAsksForAClear) {
  // A value other than the expected 80 is put in first, so the check below proves that initscr
  // sets it.
  video_columns = 40;
  Window* result = initscr();
  EXPECT_EQ(result, stdscr);
  EXPECT_EQ(video_columns, 80);
  EXPECT_EQ(video_segment, 0) << "the output method stays BIOS output";
  ASSERT_NE(curscr, nullptr);
  ASSERT_NE(newscr, nullptr);
  // The three screens must be separate windows, because each holds its own image and change
  // region. A shared one would make the comparisons between them meaningless.
  EXPECT_NE(curscr, newscr);
  EXPECT_NE(curscr, stdscr);
  EXPECT_NE(newscr, stdscr);
  // Only curscr carries WF_CLEAR, so the request for the first clear is held in one place.
  expect_new_window(curscr, 25, 80, 0, 0, WF_FULLSCREEN | WF_CLEAR);
  expect_new_window(newscr, 25, 80, 0, 0, WF_FULLSCREEN);
  expect_new_window(stdscr, 25, 80, 0, 0, WF_FULLSCREEN);
  EXPECT_EQ(pending_window, nullptr);
  EXPECT_EQ(pc::counters().cells_stored + pc::counters().bios_writes + pc::counters().clears, 0u)
      << "initscr leaves the display to the first update";
}

// Only the width is changed. Fullscreen is judged against the screen size in force, so a stdscr 40
// columns wide still has the flag.
TEST_F(WindowsTest, InitscrUsesTheColumnsSetBeforehand) {
  COLS = 40;
  initscr();
  EXPECT_EQ(video_columns, 40);
  EXPECT_EQ(stdscr->maxx, 40);
  EXPECT_NE(stdscr->flags & WF_FULLSCREEN, 0);
}

// One allocation to fail, counted from 1 across all three screens in the order curscr, newscr,
// stdscr. Number 5 is 3 + 2, the second allocation of newscr after curscr was made in full, and
// number 9 is the last one of stdscr.
struct InitscrFailureCase {
  const char* name;
  int failing_allocation;  // each screen takes three: record, row pointers, cells
};
constexpr InitscrFailureCase kInitscrFailures[] = {
    {"curscr_record", 1},
    {"newscr_row_pointers", 5},
    {"stdscr_cells", 9},
};

class InitscrFailureTest : public HeadlessTest,
                           public ::testing::WithParamInterface<InitscrFailureCase> {};

// No later call could work without the three screens, and initscr has no failure result: the
// process ends with a message instead of going on with a null screen.
TEST_P(InitscrFailureTest, EndsTheProcessWithAMessage) {
  // The threadsafe style starts the test program afresh for the child process, which runs this
  // test again from its setup up to the statement below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, so the armed failure never reaches the parent and needs no
  // guard to disarm it. Both the exit code and the message on stderr must match.
  EXPECT_EXIT(
      {
        fail_nothrow_allocation(GetParam().failing_allocation);
        initscr();
      },
      ::testing::ExitedWithCode(1), "initscr: cannot make the screen windows");
}

INSTANTIATE_TEST_SUITE_P(Allocations, InitscrFailureTest, ::testing::ValuesIn(kInitscrFailures),
                         NameOfCase{});

// No allocation is made to fail here: a screen without rows cannot be made, and initscr ends the
// same way. LINES is changed in the child only, so later tests keep their screen size.
TEST_F(WindowsTest, InitscrEndsTheProcessForAnUnusableScreenSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LINES = 0;
        initscr();
      },
      ::testing::ExitedWithCode(1), "initscr: cannot make the screen windows");
}

// One call of set_window_flag. `on` is signed because any nonzero value sets the mask, and `after`
// is the complete flags word, so bits outside the mask are checked as well.
struct FlagCase {
  const char* name;
  std::uint16_t before;
  std::int16_t on;
  std::uint16_t mask;
  std::uint16_t after;
};
// WF_TOUCHED implies WF_CHANGED, and the cases keep that pairing: setting the first brings the
// second along, and clearing the second drops the first. Clearing WF_TOUCHED alone is allowed,
// since a changed window need not be changed as a whole.
constexpr FlagCase kFlagCases[] = {
    {"set_one", 0, 1, WF_KEYPAD, WF_KEYPAD},
    {"any_nonzero_sets", 0, -7, WF_LEAVE, WF_LEAVE},
    {"set_several_keeps_others", WF_SCROLL, 1, WF_META | WF_NODELAY,
     WF_SCROLL | WF_META | WF_NODELAY},
    {"clear_one_keeps_others", WF_SCROLL | WF_LEAVE, 0, WF_LEAVE, WF_SCROLL},
    {"clear_absent_is_harmless", WF_SCROLL, 0, WF_NOAUTO, WF_SCROLL},
    {"set_present_is_harmless", WF_SCROLL, 1, WF_SCROLL, WF_SCROLL},
    {"bits_without_a_name_as_given", 0, 1, 0x2001, 0x2001},
    // What the window is and what its region says stay true (found by the fuzz target: a narrow
    // window given WF_TOUCHED without WF_CHANGED scrolled the display without curscr following).
    {"fullscreen_is_not_set", 0, 1, WF_FULLSCREEN | WF_LEAVE, WF_LEAVE},
    {"touched_marks_the_whole_window", 0, 1, WF_TOUCHED, WF_TOUCHED | WF_CHANGED},
    {"touched_over_a_region_makes_it_whole", WF_CHANGED, 1, WF_TOUCHED, WF_TOUCHED | WF_CHANGED},
    {"changed_alone_keeps_the_region", 0, 1, WF_CHANGED, WF_CHANGED},
    {"clearing_changed_clears_touched", WF_CHANGED | WF_TOUCHED, 0, WF_CHANGED, 0},
    {"clearing_touched_keeps_changed", WF_CHANGED | WF_TOUCHED, 0, WF_TOUCHED, WF_CHANGED},
};

class SetWindowFlagTest : public HeadlessTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SetWindowFlagTest, SetsOrClearsTheMask) {
  const FlagCase& c = GetParam();
  Window* win = newwin(3, 3, 0, 0);
  // The flags are written directly, replacing the change bits that newwin sets, so each case
  // starts from exactly its own word.
  win->flags = c.before;
  // The region becomes the middle cell of the 3 x 3 window. A region left alone stays at 1 to 1
  // and one made whole becomes 0 to 2, so the two outcomes cannot be confused.
  win->firsty = win->firstx = win->lasty = win->lastx = 1;
  EXPECT_EQ(set_window_flag(win, c.on, c.mask), OK);
  EXPECT_EQ(win->flags, c.after);
  const bool whole = (c.after & WF_TOUCHED) != 0;
  EXPECT_EQ(win->firsty, whole ? 0 : 1);
  EXPECT_EQ(win->lastx, whole ? 2 : 1);
}

// curscr is the exception to the clearing cases of the table: an ordinary window would lose both
// bits in this call, while curscr must stay wholly changed.
TEST_F(HeadlessTest, SetWindowFlagLeavesCurscrsRegionWhole) {
  initscr();
  set_window_flag(curscr, 0, WF_CHANGED | WF_TOUCHED);
  EXPECT_EQ(curscr->flags & (WF_CHANGED | WF_TOUCHED), WF_CHANGED | WF_TOUCHED);
}

// The fault the fuzz target found: scrolling records the scrolled rows as changed unless the window
// says it is wholly changed already, and then brings curscr up to the window from the region. A
// WF_TOUCHED that was not true left curscr behind the display.
TEST_F(HeadlessTest, ANarrowWindowScrolledAfterWfTouchedWasSetKeepsCurscrWithTheDisplay) {
  initscr();
  vid_select(-1);
  // The first update takes the pending clear and the full repaint out of the way, so the later
  // refreshes depend on the window's own region.
  wrefresh(stdscr);
  Window* win = newwin(3, 10, 4, 4);
  set_window_flag(win, 1, WF_SCROLL);
  // The three words fill the three rows and leave the cursor on the last one, where the newline
  // further down has to scroll the window.
  mvwaddstr(win, 0, 0, "one\ntwo\nthree");
  // This refresh uses up the change bits newwin set. The next call therefore sets WF_TOUCHED on a
  // window whose region is no longer pending, which is the state under test.
  wrefresh(win);
  set_window_flag(win, 1, WF_TOUCHED);
  waddch(win, '\n');
  wrefresh(win);
  const terminal::Picture shown = pc::snapshot();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      // The whole screen is compared, not only the window, and the first cell that differs ends
      // the test with its row and column.
      ASSERT_EQ(shown.at(r, c), displayed(curscr->line[r][c])) << r << ", " << c;
    }
  }
  // After the scroll "two" stands on display row 4 and "three" on row 5. Both begin with 't', so
  // the 'h' in the next column is what tells "three" from "two". The mask drops the attribute
  // byte.
  EXPECT_EQ(display_cell(4, 4) & 0xFF, 't');
  EXPECT_EQ(display_cell(5, 4) & 0xFF, 't');
  EXPECT_EQ(display_cell(5, 5) & 0xFF, 'h');
}

INSTANTIATE_TEST_SUITE_P(Masks, SetWindowFlagTest, ::testing::ValuesIn(kFlagCases), NameOfCase{});

// A change region with inclusive corners, top left before bottom right, in the order touch_region
// takes them. The comparison lets a test check all four sides at once.
struct Region {
  std::int16_t y0, x0, y1, x1;
  friend bool operator==(const Region&, const Region&) = default;
};

Region region_of(const Window* win) { return {win->firsty, win->firstx, win->lasty, win->lastx}; }

// A starting region, up to three touches and the region they must leave. Only the first `touches`
// entries are applied; the others are zero and would otherwise pull the region to the origin.
struct TouchCase {
  const char* name;
  bool changed_before;  // with the region below, else without WF_CHANGED (stale region fields)
  Region before;
  int touches;
  Region touch[3];
  Region after;
};
// Touches are joined side by side: (2, 3)-(2, 3) and (5, 1)-(6, 2) give the smaller top and left,
// 2 and 1, and the larger bottom and right, 6 and 3. Without WF_CHANGED the old fields mean
// nothing, so the first touch replaces them instead of joining them.
constexpr TouchCase kTouchCases[] = {
    {"first_touch_replaces_a_stale_region", false, {0, 0, 9, 19}, 1, {{4, 5, 4, 5}}, {4, 5, 4, 5}},
    {"two_touches_give_their_bounding_box",
     false,
     {0, 0, 0, 0},
     2,
     {{2, 3, 2, 3}, {5, 1, 6, 2}},
     {2, 1, 6, 3}},
    {"a_touch_inside_changes_nothing", true, {1, 1, 8, 8}, 1, {{3, 3, 4, 4}}, {1, 1, 8, 8}},
    {"each_side_grows_alone",
     true,
     {4, 4, 5, 5},
     3,
     {{3, 4, 4, 4}, {4, 2, 4, 4}, {4, 4, 9, 19}},
     {3, 2, 9, 19}},
};

class TouchRegionTest : public HeadlessTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchRegionTest, GrowsTheBoundingRectangle) {
  const TouchCase& c = GetParam();
  Window* win = newwin(10, 20, 0, 0);
  // This also drops the WF_TOUCHED of a new window, which would claim that the region is whole
  // already.
  win->flags = c.changed_before ? WF_CHANGED : 0;
  win->firsty = c.before.y0;
  win->firstx = c.before.x0;
  win->lasty = c.before.y1;
  win->lastx = c.before.x1;
  for (int i = 0; i < c.touches; ++i) {
    touch_region(win, c.touch[i].y0, c.touch[i].x0, c.touch[i].y1, c.touch[i].x1);
  }
  EXPECT_EQ(region_of(win), c.after);
  // Touching a rectangle sets WF_CHANGED alone; WF_TOUCHED is kept for a window marked as a whole.
  EXPECT_EQ(win->flags, WF_CHANGED);
}

INSTANTIATE_TEST_SUITE_P(Touches, TouchRegionTest, ::testing::ValuesIn(kTouchCases), NameOfCase{});

TEST_F(WindowsTest, TouchRegionLeavesCurscrAlone) {
  initscr();
  curscr->firsty = 3;  // a region the touch below would grow, were curscr an ordinary window
  touch_region(curscr, 0, 0, 0, 0);
  // Row 3 is the value put in above, and the other sides are still those initscr gave a 25 x 80
  // screen.
  EXPECT_EQ(region_of(curscr), (Region{3, 0, 24, 79}));
}

TEST_F(WindowsTest, TouchwinMarksTheWholeWindowOnce) {
  Window* win = newwin(6, 9, 2, 2);
  // A new window is marked whole already, so the flags are cleared first; otherwise touchwin would
  // have nothing to do.
  win->flags = 0;
  touch_region(win, 2, 2, 3, 3);
  EXPECT_EQ(touchwin(win), OK);
  EXPECT_EQ(region_of(win), (Region{0, 0, 5, 8}));
  EXPECT_EQ(win->flags, WF_CHANGED | WF_TOUCHED);

  // WF_TOUCHED says the region is whole already, so touchwin does not look at it again.
  win->firsty = 4;
  EXPECT_EQ(touchwin(win), OK);
  EXPECT_EQ(win->firsty, 4);
}

TEST_F(WindowsTest, EndwinShowsTheCursorOnTheLastRowAtColumnOne) {
  initscr();
  // WF_LEAVE makes the first update leave the cursor hidden. The assertion below confirms it,
  // since a cursor already visible would prove nothing about endwin.
  set_window_flag(stdscr, 1, WF_LEAVE);
  wrefresh(stdscr);
  ASSERT_FALSE(pc::snapshot().cursor_visible());
  // Both counters are added, so the check holds whichever output method is selected.
  const auto cells_before = pc::counters().cells_stored + pc::counters().bios_writes;

  EXPECT_EQ(endwin(), OK);
  const terminal::Picture shown = pc::snapshot();
  EXPECT_TRUE(shown.cursor_visible());
  EXPECT_EQ(shown.cursor_row, 24);
  EXPECT_EQ(shown.cursor_column, 1);
  EXPECT_EQ(pc::counters().cells_stored + pc::counters().bios_writes, cells_before)
      << "endwin neither clears nor refreshes";
  // The one clear belongs to the first update above; endwin adds none.
  EXPECT_EQ(pc::counters().clears, 1u);
}

// The strings are fixed data, so no fixture and no started screen are needed.
TEST(IdRecord, HoldsTheNineStringsInOrder) {
  // Nine characters are compared, two newlines and the seven letters of the name; what follows
  // them is left open.
  EXPECT_EQ(std::strncmp(id_record[0], "\n\nWendril", 9), 0) << id_record[0];
  // Exactly one newline leads this string, in contrast to the two of the first.
  EXPECT_EQ(id_record[1][0], '\n');
  EXPECT_NE(id_record[1][1], '\n');
  EXPECT_STREQ(id_record[2], "\nCompiler:");
  EXPECT_GT(std::strlen(id_record[3]), 0u);
  EXPECT_STREQ(id_record[4], " Model:");
  EXPECT_STREQ(id_record[5], "s");
  EXPECT_STREQ(id_record[6], " Options:");
  EXPECT_STREQ(id_record[7], "");
  EXPECT_STREQ(id_record[8], "\n\n");
}

}  // namespace
}  // namespace wendril::test
