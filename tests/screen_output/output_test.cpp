// Window output: cursor moves, characters and their control codes, clearing and line deletion.
#include <set>
#include <string>
#include <vector>

#include "output_fixture.h"

namespace wendril::test {
namespace {

using OutputTest = ScreenTest;

// Row comes before column, as in wmove's arguments, so {4, 11} is row 4, column 11. The defaulted
// comparison lets one EXPECT_EQ check both coordinates.
struct Cursor {
  std::int16_t y;
  std::int16_t x;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Cursor's own namespace.
// Without it a failed comparison would print the bytes of the struct instead of "(2, 5)".
void PrintTo(const Cursor& c, std::ostream* os) { *os << "(" << c.y << ", " << c.x << ")"; }
Cursor cursor_of(const Window* win) { return {win->cury, win->curx}; }

// --- Cursor moves ---

struct MoveCase {
  const char* name;
  bool relative;
  std::int16_t y, x;  // target, or offset for a relative move
  std::int16_t result;
  // For a move that fails this is the starting position (2, 5), since a refused move must leave
  // both coordinates alone, even when just one of them was out of range.
  Cursor after;
};

// The limits are those of a 5 x 12 window: rows 0-4, columns 0-11. Relative cases start from (2,
// 5), so the offset (2, 6) lands exactly on (4, 11), while a column offset of 7 gives 12, one too
// many.
TEST_F(OutputTest, CursorMovesStayInsideTheWindow) {
  const MoveCase cases[] = {
      {"to the last cell", false, 4, 11, OK, {4, 11}},
      {"row past the bottom", false, 5, 0, ERR, {2, 5}},
      {"column past the right edge", false, 0, 12, ERR, {2, 5}},
      {"negative row", false, -1, 0, ERR, {2, 5}},
      {"negative column", false, 0, -1, ERR, {2, 5}},
      {"by an offset to the last cell", true, 2, 6, OK, {4, 11}},
      {"by an offset back home", true, -2, -5, OK, {0, 0}},
      {"by an offset below the bottom", true, 3, 0, ERR, {2, 5}},
      {"by an offset above the top", true, -3, 0, ERR, {2, 5}},
      {"by an offset left of column 0", true, 0, -6, ERR, {2, 5}},
      {"by an offset right of the edge", true, 0, 7, ERR, {2, 5}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(5, 12, 3, 4);
    // Starting away from home matters: a failed move that reset the cursor to (0, 0) would
    // otherwise go unnoticed.
    ASSERT_EQ(wmove(win, 2, 5), OK);
    const std::int16_t result = c.relative ? wmove_relative(win, c.y, c.x) : wmove(win, c.y, c.x);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(cursor_of(win), c.after);
  }
}

// --- Characters ---

TEST_F(OutputTest, StoredCellIsAttrsOredIntoTheWholeCharacterWord) {
  Window* win = newwin(3, 10, 0, 0);
  win->attrs = A_BOLD;
  // The character already carries attribute bits in its high byte. They are merged with the
  // window's and not replaced: 0x7041 | 0x0800 = 0x7841.
  EXPECT_EQ(waddch(win, 0x7041), OK);
  EXPECT_EQ(win->line[0][0], 0x7841);
  // Vertical tab and form feed are not control codes here: they are stored like any character.
  EXPECT_EQ(waddch(win, 0x0B), OK);
  EXPECT_EQ(waddch(win, 0x0C), OK);
  EXPECT_EQ(win->line[0][1], 0x080B);
  EXPECT_EQ(win->line[0][2], 0x080C);
  EXPECT_EQ(cursor_of(win), (Cursor{0, 3}));
}

TEST_F(OutputTest, WritingPastTheLastColumnWrapsToTheNextRow) {
  Window* win = newwin(3, 10, 0, 0);
  // Column 9 is the last of 10 and row 1 is not the last row, so the wrap needs no scroll and the
  // write succeeds.
  wmove(win, 1, 9);
  EXPECT_EQ(waddch(win, 'z'), OK);
  EXPECT_EQ(win->line[1][9], 'z');
  EXPECT_EQ(cursor_of(win), (Cursor{2, 0}));
}

TEST_F(OutputTest, LastCellOfAWindowThatMayNotScrollKeepsTheCursorAndIsOverwritten) {
  // The steps below depend on these three facts: (24, 79) has to be the last cell, and a window
  // with WF_SCROLL set would scroll there instead of failing.
  ASSERT_EQ(stdscr->maxy, 25);
  ASSERT_EQ(stdscr->maxx, 80);
  ASSERT_EQ(stdscr->flags & WF_SCROLL, 0);
  wmove(stdscr, 24, 78);
  EXPECT_EQ(waddch(stdscr, 'a'), OK);
  // ERR here does not mean that the character was dropped. 'b' is stored in column 79, but the
  // cursor has nowhere to go, so it stays and the next character replaces 'b'. That is why the row
  // ends in "ac".
  EXPECT_EQ(waddch(stdscr, 'b'), ERR);
  EXPECT_EQ(cursor_of(stdscr), (Cursor{24, 79}));
  EXPECT_EQ(waddch(stdscr, 'c'), ERR);
  EXPECT_EQ(cursor_of(stdscr), (Cursor{24, 79}));
  EXPECT_EQ(row_text(stdscr, 24, 77), " ac");
}

struct ControlCase {
  const char* name;
  Cursor start;
  // Assigned to the global input_mode just before the character is written; IM_NONL makes a
  // newline keep its column.
  std::uint16_t mode;  // input_mode
  Cell ch;
  std::int16_t result;
  Cursor after;
  std::string row_after;  // the start row of a 3 x 12 window first filled with 'abcdefghijkl'
};

// A newline blanks from the cursor to the end of its row before it moves, even when the move down
// then fails. From (1, 5) the row keeps "abcde" and loses seven characters. On the last row the
// result is ERR, yet the column still goes to 0 unless IM_NONL is set.
TEST_F(OutputTest, ControlCharactersActOnTheCursor) {
  const ControlCase cases[] = {
      {"backspace moves left", {1, 3}, 0, 0x08, OK, {1, 2}, "abcdefghijkl"},
      {"backspace at column 0 does nothing", {1, 0}, 0, 0x08, OK, {1, 0}, "abcdefghijkl"},
      {"carriage return goes to column 0", {1, 7}, 0, 0x0D, OK, {1, 0}, "abcdefghijkl"},
      {"newline blanks the rest of the row, goes to column 0 below",
       {1, 5},
       0,
       0x0A,
       OK,
       {2, 0},
       "abcde       "},
      {"newline with IM_NONL keeps the column", {1, 5}, IM_NONL, 0x0A, OK, {2, 5}, "abcde       "},
      {"newline on the last row of a window that may not scroll",
       {2, 4},
       0,
       0x0A,
       ERR,
       {2, 0},
       "abcd        "},
      {"the same with IM_NONL", {2, 4}, IM_NONL, 0x0A, ERR, {2, 4}, "abcd        "},
      {"the low byte selects the action", {1, 5}, 0, 0x700A, OK, {2, 0}, "abcde       "},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(3, 12, 0, 0);
    for (std::int16_t r = 0; r < 3; ++r) {
      wmove(win, r, 0);
      for (char ch : std::string("abcdefghijk")) waddch(win, static_cast<unsigned char>(ch));
      win->line[r][11] = 'l';  // the last cell without the wrap that writing it would cause
    }
    input_mode = c.mode;
    wmove(win, c.start.y, c.start.x);
    EXPECT_EQ(waddch(win, c.ch), c.result);
    EXPECT_EQ(cursor_of(win), c.after);
    // The row looked at is the one where the character was written, not the one where the cursor
    // ended up, because a newline does its blanking on the row it leaves.
    EXPECT_EQ(row_text(win, c.start.y), c.row_after);
    // input_mode is global and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the function, so this line is reached even when one of them fails.
    input_mode = 0;
  }
}

struct TabCase {
  const char* name;
  std::int16_t rows, cols;
  std::uint16_t flags;
  Cursor start;
  std::int16_t result;
  Cursor after;
  // Counting runs on across row ends. From (1, 17) in 20 columns the next multiple of eight is 24,
  // so 7 cells are blanked: three at the end of row 1 and four at the start of row 2. The
  // scrolling case does not use this field.
  int blanks;  // cells blanked from the start, in reading order
};

// The number of blanks is fixed from the starting column and does not change when the tab wraps,
// so the cursor may end on a column that is no multiple of eight: column 4 in a 6-column window
// takes 4 blanks and stops at (1, 2).
TEST_F(OutputTest, TabBlanksToTheNextMultipleOfEight) {
  const TabCase cases[] = {
      {"from column 0", 3, 20, 0, {0, 0}, OK, {0, 8}, 8},
      {"from column 5", 3, 20, 0, {0, 5}, OK, {0, 8}, 3},
      {"from column 8", 3, 20, 0, {0, 8}, OK, {0, 16}, 8},
      // Each blank does its own end test, so the tab goes on at the start of the next row.
      {"near the right edge", 3, 20, 0, {1, 17}, OK, {2, 4}, 7},
      {"near the right edge of a 6-column window", 3, 6, 0, {0, 4}, OK, {1, 2}, 4},
      // The blanks that find no room all land on the last cell, and the tab has failed.
      {"off the end of a window that may not scroll", 3, 20, 0, {2, 18}, ERR, {2, 19}, 2},
      {"off the end of a scrolling window", 3, 20, WF_SCROLL | WF_NOAUTO, {2, 18}, OK, {2, 4}, 0},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(c.rows, c.cols, 0, 0);
    for (std::int16_t r = 0; r < c.rows; ++r) {
      // Dots make the tab's blanks visible. They are stored directly because writing them with
      // waddch would wrap, and would fail in the last cell.
      for (std::int16_t col = 0; col < c.cols; ++col) win->line[r][col] = '.';
    }
    set_window_flag(win, 1, c.flags);
    wmove(win, c.start.y, c.start.x);
    EXPECT_EQ(waddch(win, '\t'), c.result);
    EXPECT_EQ(cursor_of(win), c.after);
    const int first = c.start.y * c.cols + c.start.x;
    // Cells are numbered in reading order: (1, 17) in 20 columns is 37, so 37 to 43 must be blank
    // and the rest dots. A scrolling window skips the loop, since its rows have moved and the
    // numbering no longer fits; the next test checks such contents.
    for (int i = first; i < c.rows * c.cols && (c.flags & WF_SCROLL) == 0; ++i) {
      const Cell expected = i < first + c.blanks ? ' ' : '.';
      ASSERT_EQ(win->line[i / c.cols][i % c.cols], expected) << "cell " << i;
    }
  }
}

TEST_F(OutputTest, TabOffTheEndOfAScrollingWindowScrollsAndGoesOn) {
  Window* win = newwin(3, 20, 0, 0);
  // WF_NOAUTO keeps the scroll within the window's own rows, without the display following at
  // once.
  set_window_flag(win, 1, WF_SCROLL | WF_NOAUTO);
  fill_rows(win);
  wmove(win, 2, 18);
  ASSERT_EQ(waddch(win, '\t'), OK);
  EXPECT_EQ(row_text(win, 0, 0, 4), "row1");
  EXPECT_EQ(row_text(win, 1, 0, 4), "row2");
  // The tab from column 18 needs six blanks. Two fill the old bottom row, which then scrolls up as
  // "row2", and the other four go on the freed row, leaving the cursor at column 4.
  EXPECT_EQ(row_text(win, 2), std::string(20, ' '));
  EXPECT_EQ(cursor_of(win), (Cursor{2, 4}));
}

// --- Strings ---

TEST_F(OutputTest, EmptyStringWritesNothingAndSucceeds) {
  Window* win = shown_window(3, 10, 2, 2);
  // In the last cell of a window that may not scroll, writing even one character would return ERR,
  // so OK shows that nothing was offered to waddch.
  wmove(win, 2, 9);
  EXPECT_EQ(waddstr(win, ""), OK);
  EXPECT_EQ(win->flags & WF_CHANGED, 0);
  EXPECT_EQ(cursor_of(win), (Cursor{2, 9}));
}

TEST_F(OutputTest, StringBytesAreUnsignedCharacters) {
  Window* win = newwin(3, 10, 0, 0);
  win->attrs = A_REVERSE;
  EXPECT_EQ(waddstr(win, "\xC9\xCD\xBB"), OK);
  // If the byte were taken as a signed char, 0xC9 would be extended to 0xFFC9 and its high bits
  // would swamp the attributes. Taken as unsigned it gives 0x7000 | 0xC9.
  EXPECT_EQ(win->line[0][0], 0x70C9);
  EXPECT_EQ(win->line[0][1], 0x70CD);
  EXPECT_EQ(win->line[0][2], 0x70BB);
}

TEST_F(OutputTest, StringResultIsThatOfItsLastCharacter) {
  Window* win = newwin(2, 5, 0, 0);
  wmove(win, 1, 4);
  // Every byte is offered although the first already failed.
  EXPECT_EQ(waddstr(win, "xyz"), ERR);
  EXPECT_EQ(row_text(win, 1), "    z");
  wmove(win, 1, 4);
  // 'a' and 'b' both fail in the last cell, but the carriage return succeeds and its OK is what
  // the caller gets. An OK from waddstr therefore does not prove that all the characters found
  // room.
  EXPECT_EQ(waddstr(win, "ab\r"), OK);
  EXPECT_EQ(row_text(win, 1), "    b");
  EXPECT_EQ(cursor_of(win), (Cursor{1, 0}));
}

// --- What a refresh then writes: the change regions that output records ---

struct TrackingCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*change)(Window*);
  std::uint64_t cells_written;
};

// The counts follow from fill_rows, which puts "row0" to "row4" in the five rows. Clearing row 1
// from column 2 changes just 'w' and '1', the rest being blank already, and erasing the window
// changes four cells in each of five rows.
TEST_F(OutputTest, RefreshAfterOutputWritesOnlyTheCellsThatChanged) {
  const TrackingCase cases[] = {
      {"two characters", [](Window* w) { mvwprintw(w, 2, 3, "ab"); }, 2},
      {"a character written over itself", [](Window* w) { mvwprintw(w, 1, 0, "r"); }, 0},
      {"the rest of a row blanked",
       [](Window* w) {
         wmove(w, 1, 2);
         wclrtoeol(w);
       },
       2},
      // Row 3 takes row 4's text, which differs in one cell; the new bottom row loses four.
      {"a row deleted",
       [](Window* w) {
         wmove(w, 3, 0);
         wdeleteln(w);
       },
       1 + 4},
      {"the window erased", [](Window* w) { werase(w); }, 5 * 4},
  };
  for (const TrackingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(5, 12, 6, 20);
    fill_rows(win);
    wrefresh(win);
    // The first refresh brings the display level with the window. Resetting the counters after it
    // leaves the second refresh as the one measured.
    pc::reset_counters();
    c.change(win);
    wrefresh(win);
    EXPECT_EQ(pc::counters().bios_writes, c.cells_written);
    expect_display_shows(win);
  }
}

// --- Clearing ---

TEST_F(OutputTest, EraseBlanksWithTheWindowsAttrsAndHomesTheCursor) {
  Window* win = shown_window(5, 12, 3, 4);
  fill_rows(win);
  win->attrs = A_REVERSE;
  wmove(win, 3, 7);
  EXPECT_EQ(werase(win), OK);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(row_text(win, r), std::string(12, ' '));
  // row_text gives characters without attributes, so the blank's attributes need a look at the
  // cell itself: 0x7000 | 0x20.
  EXPECT_EQ(win->line[4][11], 0x7020);
  EXPECT_EQ(cursor_of(win), (Cursor{0, 0}));
  EXPECT_NE(win->flags & WF_TOUCHED, 0);
  EXPECT_NE(win->flags & WF_CHANGED, 0);
}

TEST_F(OutputTest, ClearAsksForADisplayClearOnlyForAFullScreenWindow) {
  struct Case {
    const char* name;
    bool full_screen;
    std::int16_t result;
    std::uint64_t display_clears;
  };
  const Case cases[] = {{"full screen", true, OK, 1}, {"5 x 12", false, ERR, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = c.full_screen ? stdscr : shown_window(5, 12, 3, 4);
    fill_rows(win);
    wrefresh(win);
    pc::reset_counters();
    // For the smaller window ERR reports that no display clear was requested; the window's own
    // cells are blanked in both cases.
    EXPECT_EQ(wclear(win), c.result);
    EXPECT_EQ(row_text(win, 0), std::string(static_cast<std::size_t>(win->maxx), ' '));
    EXPECT_EQ((win->flags & WF_CLEAR) != 0, c.full_screen);
    wrefresh(win);
    EXPECT_EQ(pc::counters().clears, c.display_clears);
    expect_display_shows(win);
  }
}

// --- Line deletion and row rotation ---

TEST_F(OutputTest, DeletingARowMovesTheRowsBelowUp) {
  struct Case {
    const char* name;
    std::int16_t row;
    std::vector<std::string> rows_after;
    bool touched;
  };
  const Case cases[] = {
      {"row 2", 2, {"row0", "row1", "row3", "row4", "    "}, false},
      {"row 0: the whole window changed", 0, {"row1", "row2", "row3", "row4", "    "}, true},
      {"the last row", 4, {"row0", "row1", "row2", "row3", "    "}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = shown_window(5, 12, 3, 4);
    fill_rows(win);
    wrefresh(win);
    // Both flags must be clear at this point, or the checks after wdeleteln could pass on marks
    // left by fill_rows.
    ASSERT_EQ(win->flags & (WF_CHANGED | WF_TOUCHED), 0);
    // A deletion confined to region 1-3 would leave "row4" in place on the bottom row. The
    // expected rows show the shift running from the cursor's row to the window's last row.
    win->scrtop = 1;  // the scrolling region plays no part
    win->scrbot = 3;
    wmove(win, c.row, 6);
    EXPECT_EQ(wdeleteln(win), OK);
    for (std::size_t r = 0; r < 5; ++r) {
      EXPECT_EQ(row_text(win, static_cast<int>(r), 0, 4), c.rows_after[r]) << r;
    }
    EXPECT_EQ((win->flags & WF_TOUCHED) != 0, c.touched);
    EXPECT_NE(win->flags & WF_CHANGED, 0);
    // The recorded change runs from the deleted row to the bottom, because each row from there on
    // now has other text. The rows above stay out of it.
    EXPECT_EQ(win->firsty, c.row);
    EXPECT_EQ(win->lasty, 4);
    EXPECT_EQ(cursor_of(win), (Cursor{c.row, 6}));
  }
}

TEST_F(OutputTest, RotatingRowsMovesPointersNeverCells) {
  Window* win = shown_window(6, 10, 0, 0);
  fill_rows(win);
  wrefresh(win);
  // Set after the rows are filled, so that a bold blank can come only from the row that
  // rotate_lines clears.
  win->attrs = A_BOLD;
  const Cell* const block = win->cells;
  const std::vector<Cell*> before(win->line, win->line + 6);

  rotate_lines(win, 1, 4);

  EXPECT_EQ(win->cells, block);
  const std::vector<Cell*> expected = {before[0], before[2], before[3],
                                       before[4], before[1], before[5]};
  // Rows 2 to 4 each move up one place and the pointer from row 1 goes to row 4. Rows 0 and 5 lie
  // outside the range and keep theirs.
  EXPECT_EQ(std::vector<Cell*>(win->line, win->line + 6), expected);
  // The pointer that went to the bottom still points at its own slot of the block, now blank.
  EXPECT_EQ(row_text(win, 2, 0, 4), "row3");
  EXPECT_EQ(row_text(win, 4), std::string(10, ' '));
  EXPECT_EQ(win->line[4][0], A_BOLD | ' ');
  EXPECT_EQ(row_text(win, 5, 0, 4), "row5");
  // The refresh above cleared the flag, so this shows that rotate_lines records no change itself.
  // A caller that leaves out the marking would have its moved rows missed by the next refresh.
  EXPECT_EQ(win->flags & WF_CHANGED, 0) << "callers touch what they need";
}

TEST_F(OutputTest, RotatingRowsOutsideTheWindowOrUpsideDownChangesNothing) {
  struct Case {
    const char* name;
    std::int16_t top, bottom;
  };
  const Case cases[] = {
      {"top below bottom", 4, 1}, {"negative top", -1, 3}, {"bottom past the last row", 2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(6, 10, 0, 0);
    fill_rows(win);
    const std::vector<Cell*> before(win->line, win->line + 6);
    rotate_lines(win, c.top, c.bottom);
    EXPECT_EQ(std::vector<Cell*>(win->line, win->line + 6), before);
    // Six distinct pointers mean that no two rows share a slot of the block; a duplicate would
    // make a write to one row appear in another.
    EXPECT_EQ(std::set<Cell*>(win->line, win->line + 6).size(), 6U);
    // Equal pointers alone would not reveal a row blanked in place, so the text is compared as
    // well.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(row_text(win, r, 0, 4), "row" + std::to_string(r));
  }
}

}  // namespace
}  // namespace wendril::test
