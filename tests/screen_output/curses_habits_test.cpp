// The forms a curses programmer reaches for: the cursor and size macros, the attribute operations,
// lines, editing in place, scrolling both ways, line input, pacing, the bell, the key queue, the
// line-drawing constants.
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "output_fixture.h"
#include "support/case_name.h"
#include "wendril/cp437.h"
#include "wendril/key_words.h"

namespace wendril::test {
namespace {

using HabitsTest = ScreenTest;

// --- getyx, getmaxyx, getbegyx ---

TEST_F(HabitsTest, PlaceMacrosFillTwoVariablesOfAnyIntegerType) {
  // Size, origin and cursor are all different numbers, so a macro that swapped row and column or
  // read the wrong pair would be noticed.
  Window* win = newwin(5, 12, 3, 4);
  ASSERT_EQ(wmove(win, 2, 7), OK);
  int y = 0;
  int x = 0;
  // The variables are passed by name, without &, because the macro assigns to them. That is why
  // int, short and long all work.
  getyx(win, y, x);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(x, 7);
  short rows = 0;
  short cols = 0;
  getmaxyx(win, rows, cols);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(cols, 12);
  long top = 0;
  long left = 0;
  getbegyx(win, top, left);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(left, 4);
  getmaxyx(stdscr, rows, cols);
  EXPECT_EQ(rows, LINES);
  EXPECT_EQ(cols, COLS);
  // A failed newwin does not crash the next line: both variables say -1.
  Window* none = newwin(30, 5, 0, 0);
  // Thirty rows do not fit a 25-row screen, so none is null here and the macro must not read
  // through it.
  getyx(none, y, x);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(x, -1);
}

// --- wattron, wattroff, wattrset, wattr_get ---

struct AttrOpCase {
  const char* name;
  Cell before;
  // Every operation has to return OK, including those that leave the attribute as it was.
  std::function<std::int16_t(Window*)> op;
  Cell after;
};

// wattron only ORs, so colours mix instead of being replaced: 0x4F00 with 0x1E00 gives 0x5F00.
// Changing a colour takes wattrset, which drops the old bits.
const AttrOpCase kAttrOpCases[] = {
    {"on_adds_bits", A_BOLD, [](Window* w) { return wattron(w, A_BLINK); }, A_BOLD | A_BLINK},
    {"on_twice_is_once", A_BOLD, [](Window* w) { return wattron(w, A_BOLD); }, A_BOLD},
    {"off_takes_bits_out", A_BOLD | A_REVERSE, [](Window* w) { return wattroff(w, A_BOLD); },
     A_REVERSE},
    {"off_of_bits_not_set", A_REVERSE, [](Window* w) { return wattroff(w, A_BLINK); }, A_REVERSE},
    {"set_replaces", attr(WHITE, RED), [](Window* w) { return wattrset(w, attr(YELLOW, BLUE)); },
     attr(YELLOW, BLUE)},
    {"on_with_a_colour_ors_the_colours", attr(WHITE, RED),
     [](Window* w) { return wattron(w, attr(YELLOW, BLUE)); }, 0x5F00},
    {"stdscr_forms", A_NORMAL,
     [](Window* w) {
       // Chains the three stdscr forms. A failure in either of the first two yields ERR, which the
       // test then reports. The last call replaces everything, so the result is A_UNDERLINE alone.
       return w == stdscr && attron(A_BOLD) == OK && attroff(A_BOLD) == OK ? attrset(A_UNDERLINE)
                                                                           : ERR;
     },
     A_UNDERLINE},
};

class AttrOpTest : public ScreenTest, public ::testing::WithParamInterface<AttrOpCase> {};
INSTANTIATE_TEST_SUITE_P(Attributes, AttrOpTest, ::testing::ValuesIn(kAttrOpCases), CaseName{});

TEST_P(AttrOpTest, ChangesTheAttributeThatOutputOrsIn) {
  const AttrOpCase& c = GetParam();
  stdscr->attrs = c.before;
  EXPECT_EQ(c.op(stdscr), OK);
  // Both start at values that no case expects, so the checks pass only if wattr_get really stores
  // something.
  attr_t got = 0xFFFF;
  short pair = -1;
  EXPECT_EQ(wattr_get(stdscr, &got, &pair, nullptr), OK);
  EXPECT_EQ(got, c.after);
  // The pair is 0 even when the attribute holds colours, since these are in the attribute word
  // itself.
  EXPECT_EQ(pair, 0);
  EXPECT_EQ(mvwaddch(stdscr, 0, 0, 'x'), OK);
  EXPECT_EQ(stdscr->line[0][0], c.after | 'x');
}

TEST_F(HabitsTest, AttributeOperationsRefuseANullWindow) {
  EXPECT_EQ(wattron(nullptr, A_BOLD), ERR);
  EXPECT_EQ(wattroff(nullptr, A_BOLD), ERR);
  EXPECT_EQ(wattrset(nullptr, A_BOLD), ERR);
  EXPECT_EQ(wattr_get(nullptr, nullptr, nullptr, nullptr), ERR);
  // With a valid window each output pointer may be null; it is the null window that makes the call
  // before this one fail.
  EXPECT_EQ(wattr_get(stdscr, nullptr, nullptr, nullptr), OK);
}

// --- whline, wvline and their forms ---

struct LineCase {
  const char* name;
  std::function<std::int16_t(Window*)> draw;  // on a 5 x 12 window, cursor at (1, 2), attrs bold
  std::int16_t result;
  std::vector<std::string> rows;  // 'h' 0x08C4, 'v' 0x08B3, '*' 0x082A, '.' a blank
};

// A character of 0 stands for the default line. From column 2 of 12 only ten cells remain, so a
// length of 40 is cut to ten, and from row 1 of 5 a length of 9 is cut to four. Lengths of 0 and
// -3 draw nothing and still succeed. Row 5 and column 12 are one past the window, so those moves
// fail before anything is drawn.
const LineCase kLineCases[] = {
    {"hline_of_the_default_line",
     [](Window* w) { return whline(w, 0, 4); },
     OK,
     {"............", "..hhhh......", "............", "............", "............"}},
    {"hline_stops_at_the_right_edge",
     [](Window* w) { return whline(w, '*', 40); },
     OK,
     {"............", "..**********", "............", "............", "............"}},
    {"vline_of_the_default_line",
     [](Window* w) { return wvline(w, 0, 2); },
     OK,
     {"............", "..v.........", "..v.........", "............", "............"}},
    {"vline_stops_at_the_bottom",
     [](Window* w) { return wvline(w, ACS_VLINE, 9); },
     OK,
     {"............", "..v.........", "..v.........", "..v.........", "..v........."}},
    {"nothing_for_no_cells",
     [](Window* w) { return whline(w, '*', 0) == OK ? wvline(w, '*', -3) : ERR; },
     OK,
     {"............", "............", "............", "............", "............"}},
    {"mv_forms_move_first",
     [](Window* w) { return mvwhline(w, 4, 9, 0, 5) == OK ? mvwvline(w, 0, 0, 0, 2) : ERR; },
     OK,
     {"v...........", "v...........", "............", "............", ".........hhh"}},
    {"mv_form_outside_draws_nothing",
     [](Window* w) { return mvwhline(w, 5, 0, 0, 5) == ERR ? mvwvline(w, 0, 12, 0, 5) : OK; },
     ERR,
     {"............", "............", "............", "............", "............"}},
};

class LineTest : public ScreenTest, public ::testing::WithParamInterface<LineCase> {};
INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(kLineCases), CaseName{});

// Compares whole cells, not just characters: the right character with an attribute other than bold
// comes out as '?', and the picture no longer matches.
std::vector<std::string> rows_as_letters(const Window* win) {
  std::vector<std::string> rows;
  for (int r = 0; r < win->maxy; ++r) {
    std::string row;
    for (int c = 0; c < win->maxx; ++c) {
      switch (win->line[r][c]) {
        case 0x08C4:
          row += 'h';
          break;
        case 0x08B3:
          row += 'v';
          break;
        case 0x082A:
          row += '*';
          break;
        case 0x0820:
          row += '.';
          break;
        default:
          row += '?';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_P(LineTest, DrawsFromTheCursorAndLeavesIt) {
  const LineCase& c = GetParam();
  Window* win = newwin(5, 12, 3, 4);
  win->attrs = A_BOLD;
  // Must follow the setting of attrs. The blanks then become 0x0820, the cell that rows_as_letters
  // shows as '.'.
  werase(win);
  wmove(win, 1, 2);
  // Leaves nothing waiting to be shown, so the later refresh can only bring over what the drawing
  // call itself marked as changed.
  wrefresh(win);
  const std::int16_t y = win->cury;
  const std::int16_t x = win->curx;
  EXPECT_EQ(c.draw(win), c.result);
  EXPECT_EQ(rows_as_letters(win), c.rows);
  // The name decides this check: cases that start with "mv_" move the cursor on purpose and are
  // skipped. A new case that moves the cursor needs that prefix, and one that doesn't must avoid
  // it.
  if (std::string(c.name).rfind("mv_", 0) != 0) {
    EXPECT_EQ(win->cury, y);
    EXPECT_EQ(win->curx, x);
  }
  // Whatever was drawn is inside the change region: the refresh shows it all.
  wrefresh(win);
  expect_display_shows(win);
}

TEST_F(HabitsTest, StdscrLineForms) {
  move(2, 3);
  EXPECT_EQ(hline(0, 3), OK);
  // hline left the cursor at (2, 3), so this line starts on the same cell and replaces the first
  // of the three dashes. Row 2 then reads '|' and two line cells.
  EXPECT_EQ(vline('|', 2), OK);
  // Only columns 70 to 79 are left, so ten of the twenty cells are drawn. Likewise the vertical
  // line from row 23 gets two rows out of five.
  EXPECT_EQ(mvhline(10, 70, '=', 20), OK);
  EXPECT_EQ(mvvline(23, 0, 0, 5), OK);
  EXPECT_EQ(row_text(stdscr, 2, 3, 3), "|\xC4\xC4");
  EXPECT_EQ(row_text(stdscr, 3, 3, 1), "|");
  EXPECT_EQ(row_text(stdscr, 10, 68), "  ==========");
  EXPECT_EQ(row_text(stdscr, 24, 0, 1), "\xB3");
  EXPECT_EQ(whline(nullptr, 0, 3), ERR);
  EXPECT_EQ(mvwvline(nullptr, 0, 0, 0, 3), ERR);
}

// --- winsch, wdelch, winsertln ---

struct EditCase {
  const char* name;
  std::int16_t y, x;  // the cursor, on a 4 x 6 window whose rows read "abcdef", "ghijkl", ...
  std::function<std::int16_t(Window*)> edit;
  std::vector<std::string> rows;
};

// Inserting a character drops the last one of that row only: "ghijkl" becomes "ghXijk", and the
// 'l' does not wrap to the next row. Inserting a row works on the whole line whatever the column,
// and pushes the bottom row off. A wdeleteln afterwards therefore restores the upper rows but
// leaves the bottom one blank, since "stuvwx" is gone.
const EditCase kEditCases[] = {
    {"insch_in_the_middle",
     1,
     2,
     [](Window* w) { return winsch(w, 'X'); },
     {"abcdef", "ghXijk", "mnopqr", "stuvwx"}},
    {"insch_at_the_last_column",
     1,
     5,
     [](Window* w) { return winsch(w, 'X'); },
     {"abcdef", "ghijkX", "mnopqr", "stuvwx"}},
    {"insch_stores_a_control_character_as_its_glyph",
     0,
     0,
     [](Window* w) { return winsch(w, '\n'); },
     {"\nabcde", "ghijkl", "mnopqr", "stuvwx"}},
    {"delch_in_the_middle",
     2,
     1,
     [](Window* w) { return wdelch(w); },
     {"abcdef", "ghijkl", "mopqr ", "stuvwx"}},
    {"delch_at_the_last_column",
     2,
     5,
     [](Window* w) { return wdelch(w); },
     {"abcdef", "ghijkl", "mnopq ", "stuvwx"}},
    {"insertln_in_the_middle",
     1,
     3,
     [](Window* w) { return winsertln(w); },
     {"abcdef", "      ", "ghijkl", "mnopqr"}},
    {"insertln_on_the_last_row",
     3,
     0,
     [](Window* w) { return winsertln(w); },
     {"abcdef", "ghijkl", "mnopqr", "      "}},
    {"insertln_on_the_top_row",
     0,
     0,
     [](Window* w) { return winsertln(w); },
     {"      ", "abcdef", "ghijkl", "mnopqr"}},
    {"insertln_then_deleteln_give_the_rows_back",
     1,
     0,
     [](Window* w) { return winsertln(w) == OK ? wdeleteln(w) : ERR; },
     {"abcdef", "ghijkl", "mnopqr", "      "}},
};

class EditTest : public ScreenTest, public ::testing::WithParamInterface<EditCase> {};
INSTANTIATE_TEST_SUITE_P(Editing, EditTest, ::testing::ValuesIn(kEditCases), CaseName{});

TEST_P(EditTest, EditsInPlaceAndLeavesTheCursor) {
  const EditCase& c = GetParam();
  Window* win = newwin(4, 6, 10, 20);
  win->attrs = A_REVERSE;
  werase(win);
  // The 24 characters fill the 4 x 6 window exactly, wrapping at every sixth one.
  waddstr(win, "abcdefghijklmnopqrstuvwx");
  // Shows the text before the edit, so the comparison with the display at the end depends on the
  // edit marking each cell it changed.
  wrefresh(win);
  wmove(win, c.y, c.x);
  EXPECT_EQ(c.edit(win), OK);
  std::vector<std::string> rows;
  for (int r = 0; r < win->maxy; ++r) rows.push_back(row_text(win, r));
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(win->cury, c.y);
  EXPECT_EQ(win->curx, c.x);
  // Every cell keeps or takes the window's attribute, and the refresh shows every change.
  for (int r = 0; r < win->maxy; ++r) {
    for (int col = 0; col < win->maxx; ++col) EXPECT_EQ(win->line[r][col] & 0xFF00, A_REVERSE);
  }
  wrefresh(win);
  expect_display_shows(win);
}

TEST_F(HabitsTest, EditingRefusesANullWindow) {
  EXPECT_EQ(winsch(nullptr, 'x'), ERR);
  EXPECT_EQ(wdelch(nullptr), ERR);
  EXPECT_EQ(winsertln(nullptr), ERR);
  // The stdscr forms take no window, so unlike the calls above they have one to work on and
  // succeed.
  EXPECT_EQ(insch('x'), OK);
  EXPECT_EQ(delch(), OK);
  EXPECT_EQ(insertln(), OK);
  EXPECT_EQ(deleteln(), OK);
}

// --- wscrl ---

struct ScrollCase {
  const char* name;
  // A positive n moves the rows up, a negative one moves them down.
  int n;
  // The first and last row that scroll, both included. Zero for both means the whole window.
  std::int16_t scrtop, scrbot;
  std::vector<std::string> rows;  // of a 5-row window whose rows read row0 .. row4 before
};

// In the region 1 to 3, scrolling by -2 moves row1 to row 3 and blanks rows 1 and 2; row2 and row3
// are lost, while row0 and row4 stay put. Counts beyond the height, even -32000, just blank every
// row.
const ScrollCase kScrollCases[] = {
    {"up_one", 1, 0, 0, {"row1", "row2", "row3", "row4", ""}},
    {"up_two", 2, 0, 0, {"row2", "row3", "row4", "", ""}},
    {"down_one", -1, 0, 0, {"", "row0", "row1", "row2", "row3"}},
    {"down_three", -3, 0, 0, {"", "", "", "row0", "row1"}},
    {"up_past_the_height_blanks_all", 9, 0, 0, {"", "", "", "", ""}},
    {"down_past_the_height_blanks_all", -32000, 0, 0, {"", "", "", "", ""}},
    {"none", 0, 0, 0, {"row0", "row1", "row2", "row3", "row4"}},
    {"up_in_the_region", 1, 1, 3, {"row0", "row2", "row3", "", "row4"}},
    {"down_in_the_region", -2, 1, 3, {"row0", "", "", "row1", "row4"}},
};

// Every case on three windows: one that changes only itself, one as wide as the screen (the
// display's rows are moved and both images follow) and a narrow one (the display's rows are moved
// and the images brought up to it).
struct ScrollWindow {
  const char* name;
  std::int16_t cols, begx;
  std::uint16_t flags;
};
constexpr ScrollWindow kScrollWindows[] = {
    {"noauto", 30, 10, WF_SCROLL | WF_NOAUTO},
    {"full_width", 80, 0, WF_SCROLL},
    {"narrow", 30, 10, WF_SCROLL},
};

// Combine pairs each of the nine scroll cases with each of the three windows, 27 tests in all.
class WscrlTest : public ScreenTest,
                  public ::testing::WithParamInterface<std::tuple<ScrollCase, ScrollWindow>> {};
INSTANTIATE_TEST_SUITE_P(Scrolling, WscrlTest,
                         ::testing::Combine(::testing::ValuesIn(kScrollCases),
                                            ::testing::ValuesIn(kScrollWindows)),
                         [](const auto& test_case) {
                           // Joins both names, as in "up_one_narrow". Test names must be unique
                           // within the suite, and neither half is unique by itself.
                           return std::string(std::get<0>(test_case.param).name) + "_" +
                                  std::get<1>(test_case.param).name;
                         });

// Drops trailing blanks, so the tables can write a row without padding and a blanked row as "".
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST_P(WscrlTest, MovesTheRowsAndTheDisplayFollows) {
  const auto& [c, w] = GetParam();
  Window* win = shown_window(5, w.cols, 4, w.begx, w.flags);
  win->attrs = attr(WHITE, BLUE);
  werase(win);
  fill_rows(win);
  wmove(win, 2, 3);
  wrefresh(win);
  // The region is set only now, after the whole window has been filled and shown.
  win->scrtop = c.scrtop;
  win->scrbot = c.scrbot;
  pc::reset_counters();
  EXPECT_EQ(wscrl(win, c.n), OK);
  std::vector<std::string> rows;
  for (int r = 0; r < win->maxy; ++r) rows.push_back(trimmed(row_text(win, r)));
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(win->cury, 2);
  EXPECT_EQ(win->curx, 3);
  // The last column is beyond the text, so it is blank in each row. The value 0x1F20 shows that
  // rows blanked by the scroll take the window's WHITE on BLUE and not a default attribute.
  for (int r = 0; r < win->maxy; ++r) EXPECT_EQ(win->line[r][win->maxx - 1], 0x1F20);
  const bool moved_display = (w.flags & WF_NOAUTO) == 0 && c.n != 0;
  // The display is scrolled in one operation whatever the distance, so n of 2 or 9 still counts 1.
  // A count of 0 or a WF_NOAUTO window leaves the display alone.
  EXPECT_EQ(pc::counters().scrolls, moved_display ? 1U : 0U);
  // Cleared a second time, so the writes counted below belong to the refresh and not to the
  // scroll.
  pc::reset_counters();
  wrefresh(win);
  expect_display_shows(win);
  expect_image_holds(curscr, win);
  expect_image_holds(newscr, win);
  // The rows the BIOS moved and blanked are right on the display already: nothing is written.
  if (moved_display) {
    EXPECT_EQ(pc::counters().cells_stored + pc::counters().bios_writes, 0U);
  }
}

TEST_F(HabitsTest, ScrollingNeedsWScroll) {
  // Created without WF_SCROLL, which is why the first wscrl is refused and row0 stays on top.
  Window* win = shown_window(5, 30, 4, 10);
  fill_rows(win);
  EXPECT_EQ(wscrl(win, 1), ERR);
  EXPECT_EQ(row_text(win, 0, 0, 4), "row0");
  EXPECT_EQ(wscrl(nullptr, 1), ERR);
  win->flags |= WF_SCROLL;
  win->scrtop = 3;
  win->scrbot = 1;  // upside down
  EXPECT_EQ(wscrl(win, 1), ERR);
  EXPECT_EQ(row_text(win, 0, 0, 4), "row0");
}

// A viewer's step back: the display's rows move down and only the new top row is written.
TEST_F(HabitsTest, AViewersStepBackWritesOneRow) {
  vid_select(1);
  Window* text = shown_window(24, 0, 0, 0, WF_SCROLL);
  fill_rows(text, "line ");
  wrefresh(text);
  pc::reset_counters();
  wscrl(text, -1);
  mvwaddstr(text, 0, 0, "before");
  wrefresh(text);
  EXPECT_EQ(pc::counters().scrolls, 1U);
  // Six cells, one for each letter. The rest of the new top row was already blanked by the scroll
  // and needs no writing.
  EXPECT_EQ(pc::counters().cells_stored, std::string("before").size());
  EXPECT_EQ(pc::display_row(0), "before");
  EXPECT_EQ(pc::display_row(1), "line 0");
  EXPECT_EQ(pc::display_row(23), "line 22");
}

// --- wgetnstr, getstr ---

struct LineInputCase {
  const char* name;
  std::vector<std::uint16_t> keys;  // the words typed
  // The most characters to take, not counting the terminator: with 2 the line can be "ad".
  int n;
  std::uint16_t flags;  // of the window
  std::int16_t result;
  std::string line;
  std::string shown;  // row 0 of the window on the display
  unsigned bells;
};

using pc::keys::alt;
using pc::keys::f;
using pc::keys::kBackspace;
using pc::keys::kEnter;
using pc::keys::kLeft;

constexpr std::uint16_t key_a = 0x1E61;
constexpr std::uint16_t key_d = 0x2064;
constexpr std::uint16_t key_capital_a = 0x1E41;
constexpr std::uint16_t key_e_acute = 0x0082;  // typed with Alt and the keypad

// A character beyond the limit is dropped with one beep, and Enter still ends the line. Under
// WF_META no Alt keys are typed, because there Alt with a letter is a character of its own. The
// no-delay case has no Enter: the read returns ERR when the keys run out, yet the two characters
// so far are in the line and terminated.
const LineInputCase kLineInputCases[] = {
    {"a_name", {key_capital_a, key_d, key_a, kEnter}, 20, 0, OK, "Ada", "> Ada", 0},
    {"backspace_takes_back", {key_a, key_d, kBackspace, key_a, kEnter}, 20, 0, OK, "aa", "> aa", 0},
    {"backspace_on_nothing", {kBackspace, key_a, kEnter}, 20, 0, OK, "a", "> a", 0},
    {"the_limit_refuses_with_a_beep",
     {key_a, key_d, key_a, key_d, kEnter},
     2,
     0,
     OK,
     "ad",
     "> ad",
     2},
    {"no_room_at_all", {key_a, kEnter}, 0, 0, OK, "", ">", 1},
    {"code_page_437_characters", {key_e_acute, kEnter}, 5, 0, OK, "\x82", "> \x82", 0},
    {"keys_without_a_character_are_ignored",
     {key_a, alt('x'), f(1), kLeft, alt('-'), key_d, kEnter},
     20,
     0,
     OK,
     "ad",
     "> ad",
     0},
    {"the_same_with_keypad",
     {key_a, alt('x'), f(1), kLeft, alt('-'), key_d, kEnter},
     20,
     WF_KEYPAD,
     OK,
     "ad",
     "> ad",
     0},
    {"the_same_with_meta", {key_a, f(1), kLeft, key_d, kEnter}, 20, WF_META, OK, "ad", "> ad", 0},
    {"no_key_on_a_no_delay_window", {key_a, key_d}, 20, WF_NODELAY, ERR, "ad", "> ad", 0},
};

class LineInputTest : public ScreenTest, public ::testing::WithParamInterface<LineInputCase> {};
INSTANTIATE_TEST_SUITE_P(LineInput, LineInputTest, ::testing::ValuesIn(kLineInputCases),
                         CaseName{});

TEST_P(LineInputTest, ReadsALineWithEchoAndEditing) {
  const LineInputCase& c = GetParam();
  Window* win = shown_window(3, 30, 5, 10, c.flags);
  waddstr(win, "> ");
  input_mode = IM_ECHO;  // the line echoes itself, once
  bool seen_prompt = false;
  // Runs when the read first has to wait for a key. Typing only then makes it possible to look at
  // the display before any input arrives. Later waits return at once, so the keys are not typed
  // twice.
  keyboard().on_wait([&](pc::HeadlessHost& host) {
    if (host.waits() > 1) return;
    // The window is refreshed before the first key: the prompt and the cursor after it.
    seen_prompt = pc::display_text(5, 10, 2) == "> " && pc::snapshot().cursor_column == 12;
    for (std::uint16_t word : c.keys) host.type(word);
  });
  // A no-delay window does not wait, so the callback cannot supply the keys. They are queued
  // beforehand, and the prompt check is waived.
  if ((c.flags & WF_NODELAY) != 0) {
    for (std::uint16_t word : c.keys) keyboard().type(word);
    seen_prompt = true;
  }
  char line[32];
  // Filled with nonzero bytes, so the terminator has to come from wgetnstr; this matters most for
  // the empty line with n of 0.
  std::memset(line, 'z', sizeof line);
  EXPECT_EQ(wgetnstr(win, line, c.n), c.result);
  EXPECT_EQ(std::string(line), c.line);
  EXPECT_TRUE(seen_prompt);
  EXPECT_EQ(pc::display_text(5, 10, 30).substr(0, c.shown.size()), c.shown);
  EXPECT_EQ(trimmed(pc::display_text(5, 10, 30)), c.shown);
  EXPECT_EQ(pc::counters().bells, c.bells);
  EXPECT_EQ(input_mode, IM_ECHO);
  // No scan code may stay held from the function and arrow keys that were ignored, or the next
  // read would return it.
  EXPECT_EQ(pending_key, 0);
}

TEST_F(HabitsTest, LineInputIntoAnArrayTakesWhatItHasRoomFor) {
  keyboard().type_text("abcdefgh\n");
  char small[4];
  // The size comes from the array type: four chars hold three characters and the terminator. The
  // keys 'd' to 'h' are refused, hence five bells.
  EXPECT_EQ(getstr(small), OK);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(pc::counters().bells, 5U);
  keyboard().type_text("xy\n");
  char bigger[10];
  EXPECT_EQ(wgetstr(stdscr, bigger), OK);
  EXPECT_STREQ(bigger, "xy");
  // Enter ends the read without moving to a new row, so the second line continues right after the
  // first.
  EXPECT_EQ(pc::display_row(0), "abcxy");
}

TEST_F(HabitsTest, LineInputWrapsAndBackspacesAcrossRows) {
  Window* win = shown_window(3, 5, 0, 0);
  wmove(win, 0, 3);
  // From column 3 of a five-column window, 'a' and 'b' end row 0, and 'c' and 'd' start row 1.
  // Three backspaces go back over the row break and leave "a"; then 'X' takes the last cell of row
  // 0 and 'Y' the first of row 1.
  keyboard().type_text("abcd\b\b\bXY\n");
  char line[20];
  EXPECT_EQ(wgetnstr(win, line, 19), OK);
  EXPECT_STREQ(line, "aXY");
  EXPECT_EQ(pc::display_text(0, 0, 5), "   aX");
  EXPECT_EQ(pc::display_text(1, 0, 5), "Y    ");
}

TEST_F(HabitsTest, LineInputStopsAtTheLastCellOfAWindowThatMayNotScroll) {
  Window* win = shown_window(1, 4, 0, 0);
  // 'd', 'e' and 'f' are each refused with a bell. None of them entered the line, so the backspace
  // removes 'c' and 'x' takes its cell.
  keyboard().type_text("abcdef\bx\n");
  char line[20];
  EXPECT_EQ(wgetnstr(win, line, 19), OK);
  // The fourth cell would run off the window: refused, as are the ones after it.
  EXPECT_STREQ(line, "abx");
  EXPECT_EQ(pc::display_text(0, 0, 4), "abx ");
  EXPECT_EQ(pc::counters().bells, 3U);
}

TEST_F(HabitsTest, LineInputRefusesWhatItCannotFill) {
  char line[4] = "abc";
  EXPECT_EQ(wgetnstr(nullptr, line, 3), ERR);
  EXPECT_EQ(wgetnstr(stdscr, nullptr, 3), ERR);
  // A negative limit is an error here, whereas waddnstr takes it as no limit. Refused calls leave
  // the buffer as it was, without even a terminator.
  EXPECT_EQ(wgetnstr(stdscr, line, -1), ERR);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(getnstr(line, -1), ERR);
}

TEST_F(HabitsTest, LineInputGivesEchoBackHoweverTheReadEnds) {
  input_mode = IM_ECHO | IM_NONL;
  keyboard().type_text("ab");  // and then no key: the headless PC ends the read
  char line[8];
  // The read ends by an exception, so input_mode must be restored while the stack unwinds and not
  // just on a normal return. Both bits have to come back.
  EXPECT_THROW(wgetnstr(stdscr, line, 7), pc::ScriptExhausted);
  EXPECT_EQ(input_mode, IM_ECHO | IM_NONL);
}

// --- napms, beep ---

TEST_F(HabitsTest, NapSleepsAtLeastItsTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(napms(30), OK);
  // Only a lower bound is checked, since a sleep may last longer on a busy machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(napms(0), OK);
  EXPECT_EQ(napms(-1), ERR);
}

TEST_F(HabitsTest, BeepRingsTheBellAndLeavesTheDisplay) {
  mvaddstr(3, 4, "text");
  refresh();
  const terminal::Picture before = pc::snapshot();
  EXPECT_EQ(beep(), OK);
  EXPECT_EQ(beep(), OK);
  EXPECT_EQ(pc::counters().bells, 2U);
  EXPECT_EQ(pc::snapshot(), before);
}

// --- flushinp, ungetch ---

TEST_F(HabitsTest, FlushThrowsAwayWhatWasTypedAndHeld) {
  keyboard().type({f(1), key_a, key_d});
  EXPECT_EQ(getch(), 0);  // F1 without WF_KEYPAD: its scan code is held
  // Two places hold input now: pending_key has the scan code of F1, and the queue has 'a' and 'd'.
  // If either survived, the next getch would return it instead of 'v'.
  EXPECT_EQ(flushinp(), OK);
  EXPECT_EQ(pending_key, 0);
  keyboard().type(0x2F76);  // 'v'
  EXPECT_EQ(getch(), 'v');
}

struct UngetCase {
  const char* name;
  std::uint16_t input_mode;
  std::uint16_t already;  // pending_key before
  int pushed;
  std::int16_t result;
  std::int16_t next;  // what the next wgetch returns ('q' typed after)
};

// There is a single place to hold a key, and 0 marks it empty. So a second key is refused while
// the first stays, and 0 itself cannot be pushed. Where the push fails with nothing held, the
// typed 'q' comes next. Key codes are refused under IM_ECHO, but characters are accepted.
constexpr UngetCase kUngetCases[] = {
    {"a_character", 0, 0, 'x', OK, 'x'},
    {"a_key_code", 0, 0, KEY_UP, OK, KEY_UP},
    {"a_character_code_page_437", 0, 0, 0x82, OK, 0x82},
    {"carriage_return_becomes_a_newline", 0, 0, '\r', OK, '\n'},
    {"one_is_waiting", 0, 'y', 'x', ERR, 'y'},
    {"a_held_scan_code_is_waiting", 0, 0x3B, 'x', ERR, 0x3B},
    {"zero", 0, 0, 0, ERR, 'q'},
    {"negative", 0, 0, -1, ERR, 'q'},
    {"past_what_wgetch_returns", 0, 0, 0x8000, ERR, 'q'},
    {"a_key_code_under_echo", IM_ECHO, 0, KEY_UP, ERR, 'q'},
    {"a_character_under_echo", IM_ECHO, 0, 'x', OK, 'x'},
};

class UngetTest : public ScreenTest, public ::testing::WithParamInterface<UngetCase> {};
INSTANTIATE_TEST_SUITE_P(Unget, UngetTest, ::testing::ValuesIn(kUngetCases), CaseName{});

TEST_P(UngetTest, PushesBackOneKey) {
  const UngetCase& c = GetParam();
  input_mode = c.input_mode;
  pending_key = c.already;
  keyboard().type(0x1071);  // 'q'
  EXPECT_EQ(ungetch(c.pushed), c.result);
  Window* nodelay = newwin(1, 10, 0, 0);
  // WF_NODELAY makes the read return even if no key is there, so a lost key fails the check and
  // does not leave the test waiting.
  set_window_flag(nodelay, 1, WF_NODELAY | WF_KEYPAD);
  EXPECT_EQ(wgetch(nodelay), c.next);
}

// --- ACS_ ---

struct AcsCase {
  const char* name;
  Cell acs;
  char32_t glyph;  // what curses' name stands for
};

// The expected glyphs are written in Unicode, so the test goes through cp437_to_unicode and does
// not just repeat the constants' own numbers.
constexpr AcsCase kAcsCases[] = {
    {"hline", ACS_HLINE, U'─'},
    {"vline", ACS_VLINE, U'│'},
    {"ulcorner", ACS_ULCORNER, U'┌'},
    {"urcorner", ACS_URCORNER, U'┐'},
    {"llcorner", ACS_LLCORNER, U'└'},
    {"lrcorner", ACS_LRCORNER, U'┘'},
    {"ltee", ACS_LTEE, U'├'},
    {"rtee", ACS_RTEE, U'┤'},
    {"ttee", ACS_TTEE, U'┬'},
    {"btee", ACS_BTEE, U'┴'},
    {"plus", ACS_PLUS, U'┼'},
    {"block", ACS_BLOCK, U'█'},
    {"board", ACS_BOARD, U'░'},
    {"ckboard", ACS_CKBOARD, U'▒'},
    {"diamond", ACS_DIAMOND, U'♦'},
    {"bullet", ACS_BULLET, U'•'},
    {"degree", ACS_DEGREE, U'°'},
    {"plminus", ACS_PLMINUS, U'±'},
    {"lequal", ACS_LEQUAL, U'≤'},
    {"gequal", ACS_GEQUAL, U'≥'},
    {"pi", ACS_PI, U'π'},
    {"sterling", ACS_STERLING, U'£'},
    {"larrow", ACS_LARROW, U'←'},
    {"rarrow", ACS_RARROW, U'→'},
    {"uarrow", ACS_UARROW, U'↑'},
    {"darrow", ACS_DARROW, U'↓'},
};

class AcsTest : public ScreenTest, public ::testing::WithParamInterface<AcsCase> {};
INSTANTIATE_TEST_SUITE_P(LineDrawing, AcsTest, ::testing::ValuesIn(kAcsCases), CaseName{});

TEST_P(AcsTest, IsTheCodePage437GlyphOfItsName) {
  const AcsCase& c = GetParam();
  EXPECT_EQ(c.acs & 0xFF00, 0) << "a plain character, to OR with an attribute";
  EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c.acs)), c.glyph);
  // Stored as the glyph: none of them is a character that waddch acts on.
  EXPECT_EQ(mvwaddch(stdscr, 0, 0, c.acs), OK);
  EXPECT_EQ(stdscr->line[0][0], c.acs);
  EXPECT_EQ(stdscr->curx, 1);
}

// --- UTF-8 text ---

struct Utf8TextCase {
  const char* name;
  const char* text;
  std::string cells;  // the characters stored from (0, 0)
};

// One character makes one cell however many bytes it has. A broken sequence gives a single
// question mark and the byte after it is read afresh: 0xC3 followed by '(' is "?(". Two bytes of a
// cut-off three-byte character also give one mark. The backspace lets 'c' overwrite 'b'.
const Utf8TextCase kUtf8TextCases[] = {
    {"cafe", "caf\xC3\xA9", "caf\x82"},
    {"box_lines_and_shades", "\xE2\x94\x8C\xE2\x94\x80\xE2\x96\x91", "\xDA\xC4\xB0"},
    {"no_glyph_is_a_question_mark", "5 \xE2\x82\xAC", "5 ?"},
    {"malformed_bytes_are_question_marks", "a\xC3\x28\xFF", "a?(?"},
    {"cut_at_the_end", "ok\xE2\x94", "ok?"},
    {"controls_act_as_in_waddch", "ab\bc", "ac"},
};

class Utf8TextTest : public ScreenTest, public ::testing::WithParamInterface<Utf8TextCase> {};
INSTANTIATE_TEST_SUITE_P(Utf8, Utf8TextTest, ::testing::ValuesIn(kUtf8TextCases), CaseName{});

TEST_P(Utf8TextTest, WritesCodePage437Cells) {
  const Utf8TextCase& c = GetParam();
  stdscr->attrs = A_BOLD;
  EXPECT_EQ(mvwaddstr_utf8(stdscr, 0, 0, c.text), OK);
  EXPECT_EQ(row_text(stdscr, 0, 0, static_cast<int>(c.cells.size())), c.cells);
  // Counts cells and not bytes: the five bytes of the first case move the cursor by four columns,
  // and the backspace case ends at 2.
  EXPECT_EQ(stdscr->curx, static_cast<std::int16_t>(c.cells.size()));
  EXPECT_EQ(stdscr->line[0][0] & 0xFF00, A_BOLD);
}

TEST_F(HabitsTest, Utf8TextResults) {
  EXPECT_EQ(waddstr_utf8(stdscr, ""), OK);
  EXPECT_EQ(waddstr_utf8(stdscr, nullptr), ERR);
  EXPECT_EQ(waddstr_utf8(nullptr, "x"), ERR);
  EXPECT_EQ(mvwaddstr_utf8(stdscr, 25, 0, "x"), ERR);
  EXPECT_EQ(mvaddstr_utf8(1, 0, "\xC3\xA9t\xC3\xA9"), OK);
  // Carries on at column 3, because the five bytes before it took three cells.
  EXPECT_EQ(addstr_utf8("!"), OK);
  EXPECT_EQ(row_text(stdscr, 1, 0, 4), "\x82t\x82!");
  // Past the last cell of a window that may not scroll: the result of the last waddch.
  Window* small = newwin(1, 2, 0, 0);
  // The second character already takes the last of the two cells, so the third has no room to move
  // on and the call ends with ERR.
  EXPECT_EQ(waddstr_utf8(small, "\xC3\xA9\xC3\xA9\xC3\xA9"), ERR);
}

struct KeyUtf8Case {
  const char* name;
  int key;
  const char* utf8;
};

// Characters are converted from code page 437, so 'x' | 0x80, which is 0xF8, gives the two bytes
// of the degree sign. A key code, 0 and -1 have no character and give an empty string rather than
// null, so the result can be used as text without a test.
constexpr KeyUtf8Case kKeyUtf8Cases[] = {
    {"letter", 'a', "a"},
    {"e_acute", 0x82, "\xC3\xA9"},
    {"box_line", 0xC4, "\xE2\x94\x80"},
    {"enter_prints_as_a_newline", KEY_ENTER, "\n"},
    {"escape_is_itself", 0x1B, "\x1B"},
    {"alt_x_under_meta_is_its_character", 'x' | 0x80, "\xC2\xB0"},
    {"key_code", KEY_UP, ""},
    {"untranslated_extended_key", 0, ""},
    {"no_key", -1, ""},
};

class KeyUtf8Test : public ::testing::TestWithParam<KeyUtf8Case> {};
INSTANTIATE_TEST_SUITE_P(Keys, KeyUtf8Test, ::testing::ValuesIn(kKeyUtf8Cases), CaseName{});

TEST_P(KeyUtf8Test, IsTheCharactersUtf8) {
  EXPECT_STREQ(key_utf8(GetParam().key), GetParam().utf8);
}

TEST(KeyUtf8, EachCallGivesAStringOfItsOwn) {
  const char* a = key_utf8('a');
  const char* b = key_utf8('b');
  // Read only after the second call: if the two results shared one buffer, this would now say "b".
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b");
}

}  // namespace
}  // namespace wendril::test
