// What curses programmers reach for: colours by name, waddch with a plain char, the stdscr and mv
// forms, waddnstr, wclrtobot, curs_set and the key names for Backspace, Enter, F11 and F12.
#include <string>

#include "output_fixture.h"
#include "support/case_name.h"

namespace wendril::test {
namespace {

// The PC's order of the sixteen colours, as the attribute byte numbers them.
static_assert(BLACK == 0 && BLUE == 1 && GREEN == 2 && CYAN == 3 && RED == 4 && MAGENTA == 5 &&
              BROWN == 6 && LIGHTGRAY == 7 && DARKGRAY == 8 && LIGHTBLUE == 9 && LIGHTGREEN == 10 &&
              LIGHTCYAN == 11 && LIGHTRED == 12 && LIGHTMAGENTA == 13 && YELLOW == 14 &&
              WHITE == 15);

// word has the attribute in its high byte and zero in its low byte, ready to be ORed with a
// character.
struct AttrCase {
  const char* name;
  colour fg, bg;
  Cell word;
};

// The foreground fills the low four bits of the attribute byte and the background the high four:
// YELLOW 14 on BLUE 1 is 0x1E. A background of 8 or more therefore reaches the top bit, which is
// blink: LIGHTBLUE 9 under WHITE gives 0x9F. The value 0x1F is cut to 0x0F, so it cannot spill
// into the background.
constexpr AttrCase kAttrCases[] = {
    {"yellow_on_blue", YELLOW, BLUE, 0x1E00},
    {"white_on_red", WHITE, RED, 0x4F00},
    {"light_grey_on_black_is_the_usual_text", LIGHTGRAY, BLACK, 0x0700},
    {"black_on_light_grey_is_reverse", BLACK, LIGHTGRAY, A_REVERSE},
    {"blue_on_black_is_underline_in_monochrome", BLUE, BLACK, A_UNDERLINE},
    {"dark_grey_is_the_intensity_bit_alone", DARKGRAY, BLACK, A_BOLD},
    {"a_bright_background_sets_blink", WHITE, LIGHTBLUE, 0x9F00},
    {"white_background_blinks_on_light_grey", BLACK, WHITE, A_BLINK | A_REVERSE},
    {"a_value_past_the_colours_keeps_to_its_bits", static_cast<colour>(0x1F), BLACK, 0x0F00},
};

class AttrTest : public ScreenTest, public ::testing::WithParamInterface<AttrCase> {};

INSTANTIATE_TEST_SUITE_P(Colours, AttrTest, ::testing::ValuesIn(kAttrCases), CaseName{});

TEST_P(AttrTest, MakesTheAttributeWordThatTheDisplayShows) {
  const AttrCase& c = GetParam();
  EXPECT_EQ(attr(c.fg, c.bg), c.word);
  vid_select(-1);
  // ORing with an attribute makes the argument a wide integer, so it is taken as a whole cell and
  // not as a plain character.
  EXPECT_EQ(mvwaddch(stdscr, 2, 2, 'A' | attr(c.fg, c.bg)), OK);
  wrefresh(stdscr);
  EXPECT_EQ(pc::snapshot().at(2, 2), as_shown(c.word | 'A'));
}

static_assert(attr(YELLOW, BLUE) == 0x1E00, "attr is usable where a constant is needed");

// A plain char above 0x7F is its code page 437 character whether char is signed or not; wider
// integers are whole cells, attributes included.
struct CharCase {
  const char* name;
  // Each lambda fixes the C++ type of the argument it passes, and that type is what is being
  // tested. A table of plain values would convert them all to one type first. The lambdas capture
  // nothing, so they convert to this pointer.
  std::int16_t (*add)(Window*);
  Cell stored;  // with attrs A_BOLD
};

// The signed value -0x3C is the byte 0xC4. If it were sign-extended to 0xFFC4, the upper bits
// would land in the attribute. Whole cells keep their own attribute and gain the window's: 0x7041
// with A_BOLD is 0x7841, and 0x01C4 becomes 0x09C4.
const CharCase kCharCases[] = {
    {"char_box_line", [](Window* w) { return waddch(w, static_cast<char>(0xC4)); }, 0x08C4},
    {"char_last", [](Window* w) { return waddch(w, static_cast<char>(0xFF)); }, 0x08FF},
    {"char_ascii", [](Window* w) { return waddch(w, 'x'); }, 0x0878},
    {"signed_char", [](Window* w) { return waddch(w, static_cast<signed char>(-0x3C)); }, 0x08C4},
    {"unsigned_char", [](Window* w) { return waddch(w, static_cast<unsigned char>(0xC4)); },
     0x08C4},
    {"string_byte", [](Window* w) { return waddch(w, "\xC4"[0]); }, 0x08C4},
    {"int_with_attribute", [](Window* w) { return waddch(w, 0x7041); }, 0x7841},
    {"char_or_attribute", [](Window* w) { return waddch(w, 'A' | A_REVERSE); }, 0x7841},
    {"cell", [](Window* w) { return waddch(w, Cell{0x01C4}); }, 0x09C4},
    {"mvwaddch_char", [](Window* w) { return mvwaddch(w, 0, 0, static_cast<char>(0xC4)); }, 0x08C4},
    {"addch_char", [](Window* w) { return w == stdscr ? addch(static_cast<char>(0xB3)) : ERR; },
     0x08B3},
    {"mvaddch_char",
     [](Window* w) { return w == stdscr ? mvaddch(0, 0, static_cast<char>(0xDB)) : ERR; }, 0x08DB},
};

class CharTest : public ScreenTest, public ::testing::WithParamInterface<CharCase> {};

INSTANTIATE_TEST_SUITE_P(Characters, CharTest, ::testing::ValuesIn(kCharCases), CaseName{});

TEST_P(CharTest, StoresTheCharacterWithTheWindowsAttributes) {
  stdscr->attrs = A_BOLD;
  EXPECT_EQ(GetParam().add(stdscr), OK);
  EXPECT_EQ(stdscr->line[0][0], GetParam().stored);
  EXPECT_EQ(stdscr->curx, 1);
}

// Each stdscr form against its w operation: the same result and the same window afterwards.
struct FormCase {
  const char* name;
  std::int16_t (*short_form)();
  std::int16_t (*w_form)(Window*);
};

// Row 25, column 80 and row -1 lie just outside the 25 x 80 screen, so both forms must fail alike.
// The 13 characters written from column 70 fill ten cells of row 6 and carry on into row 7.
const FormCase kFormCases[] = {
    {"move", [] { return move(3, 7); }, [](Window* w) { return wmove(w, 3, 7); }},
    {"move_off_the_window", [] { return move(25, 0); }, [](Window* w) { return wmove(w, 25, 0); }},
    {"addch", [] { return addch('q'); }, [](Window* w) { return waddch(w, 'q'); }},
    {"addstr", [] { return addstr("two\nlines"); },
     [](Window* w) { return waddstr(w, "two\nlines"); }},
    {"clear", [] { return clear(); }, [](Window* w) { return wclear(w); }},
    {"erase", [] { return erase(); }, [](Window* w) { return werase(w); }},
    {"clrtoeol", [] { return clrtoeol(); }, [](Window* w) { return wclrtoeol(w); }},
    {"mvaddch", [] { return mvaddch(4, 5, 'z'); },
     [](Window* w) { return mvwaddch(w, 4, 5, 'z'); }},
    {"mvaddch_off_the_window", [] { return mvaddch(4, 80, 'z'); },
     [](Window* w) { return mvwaddch(w, 4, 80, 'z'); }},
    {"mvaddstr", [] { return mvaddstr(6, 70, "past the edge"); },
     [](Window* w) { return mvwaddstr(w, 6, 70, "past the edge"); }},
    {"mvaddstr_off_the_window", [] { return mvaddstr(-1, 0, "x"); },
     [](Window* w) { return mvwaddstr(w, -1, 0, "x"); }},
};

// A window with text in it and the cursor in the middle of a row, so that each form has something
// to change.
void prepare(Window* win) {
  for (std::int16_t r = 0; r < win->maxy; ++r) mvwaddstr(win, r, 0, "some text on the row");
  // Row 2, column 4 is inside the text, so clearing to the end of the line or adding a character
  // changes cells that are not blank.
  wmove(win, 2, 4);
  wnoutrefresh(win);  // no changes left, so the change region shows what each form touched
}

class FormTest : public ScreenTest, public ::testing::WithParamInterface<FormCase> {};

INSTANTIATE_TEST_SUITE_P(Stdscr, FormTest, ::testing::ValuesIn(kFormCases), CaseName{});

TEST_P(FormTest, DoesWhatTheWOperationDoesOnStdscr) {
  // Zero rows and columns ask for a window that fills the screen, which gives it the same size as
  // stdscr; otherwise wrapping and edge checks would differ.
  Window* other = newwin(0, 0, 0, 0);
  ASSERT_NE(other, nullptr);
  prepare(stdscr);
  prepare(other);
  // The w form runs on its own window, so neither call sees what the other did. Its result is the
  // expected one, ERR included.
  const std::int16_t expected = GetParam().w_form(other);
  EXPECT_EQ(GetParam().short_form(), expected);
  EXPECT_EQ(stdscr->cury, other->cury);
  EXPECT_EQ(stdscr->curx, other->curx);
  EXPECT_EQ(stdscr->flags, other->flags);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(stdscr, r), row_text(other, r)) << "row " << r;
}

TEST_F(ScreenTest, RefreshAndGetchAreTheirWFormsOnStdscr) {
  mvaddstr(1, 1, "shown");
  EXPECT_EQ(refresh(), OK);
  EXPECT_EQ(pc::display_text(1, 1, 5), "shown");
  // The low byte of a key word is the character and the high byte the scan code: 0x1E61 carries
  // 'a', 0x1C0D a carriage return, which getch turns into KEY_ENTER.
  keyboard().type({0x1E61, 0x1C0D});
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(getch(), KEY_ENTER);
}

struct NstrCase {
  const char* name;
  int n;
  std::int16_t result;
  const char* row;  // the first 8 cells afterwards
};

// A negative n means no limit, and INT16_MIN shows that this is not tied to -1. A count of 100
// still ends at the terminator of the six-character string.
constexpr NstrCase kNstrCases[] = {
    {"first_three", 3, OK, "abc     "},
    {"none", 0, OK, "        "},
    {"the_whole_string_when_negative", -1, OK, "abcdef  "},
    {"the_whole_string_for_any_negative", INT16_MIN, OK, "abcdef  "},
    {"more_than_the_string_stops_at_its_end", 100, OK, "abcdef  "},
};

class WaddnstrTest : public ScreenTest, public ::testing::WithParamInterface<NstrCase> {};

INSTANTIATE_TEST_SUITE_P(Counts, WaddnstrTest, ::testing::ValuesIn(kNstrCases), CaseName{});

TEST_P(WaddnstrTest, WritesAtMostNBytes) {
  // Eight columns hold all six characters with two blanks left, so wrapping and the window's end
  // play no part in the result.
  Window* win = newwin(2, 8, 0, 0);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(waddnstr(win, "abcdef", GetParam().n), GetParam().result);
  EXPECT_EQ(row_text(win, 0), GetParam().row);
}

TEST_F(ScreenTest, WaddnstrGivesTheResultOfTheLastCharacter) {
  Window* win = newwin(1, 4, 0, 0);
  ASSERT_NE(win, nullptr);
  // The first three characters leave the cursor on column 3, the last cell. The fourth has nowhere
  // to move on to, and its ERR becomes the result of the whole call.
  EXPECT_EQ(waddnstr(win, "abcdef", 4), ERR) << "the fourth runs off a window that cannot scroll";
  EXPECT_EQ(waddnstr(win, "abcdef", 1), ERR) << "overwrites the last cell, still at the end";
  EXPECT_EQ(waddstr(win, nullptr), ERR);
}

struct ClrtobotCase {
  const char* name;
  std::int16_t y, x;
  int top, left;  // the change region's top-left afterwards (bottom-right is the window's)
};

// The left edge depends on whether rows below are cleared. From (2, 3), rows 3 and 4 are blanked
// from column 0, so the region starts at column 0. From (4, 6) only the cursor's own row changes
// and the edge stays 6.
constexpr ClrtobotCase kClrtobotCases[] = {
    {"from_the_middle", 2, 3, 2, 0},
    {"from_the_top_left", 0, 0, 0, 0},
    {"from_the_last_row", 4, 6, 4, 6},
    {"from_the_last_cell", 4, 9, 4, 9},
};

class WclrtobotTest : public ScreenTest, public ::testing::WithParamInterface<ClrtobotCase> {};

INSTANTIATE_TEST_SUITE_P(Cursor, WclrtobotTest, ::testing::ValuesIn(kClrtobotCases), CaseName{});

TEST_P(WclrtobotTest, BlanksFromTheCursorToTheEndOfTheWindow) {
  const ClrtobotCase& c = GetParam();
  Window* win = newwin(5, 10, 3, 3);
  ASSERT_NE(win, nullptr);
  for (int r = 0; r < 5; ++r) {
    for (int col = 0; col < 10; ++col) win->line[r][col] = 'x';
  }
  // Empties the change region, so that the bounds checked at the end come from wclrtobot alone.
  wnoutrefresh(win);
  // Set after the cells are filled, so cleared cells (0x7020) differ from kept ones (0x0078) in
  // attribute as well as character.
  win->attrs = A_REVERSE;
  wmove(win, c.y, c.x);
  EXPECT_EQ(wclrtobot(win), OK);
  for (int r = 0; r < 5; ++r) {
    for (int col = 0; col < 10; ++col) {
      const bool cleared = r > c.y || (r == c.y && col >= c.x);
      EXPECT_EQ(win->line[r][col], cleared ? 0x7020 : 0x0078) << r << ", " << col;
    }
  }
  EXPECT_EQ(win->cury, c.y);
  EXPECT_EQ(win->curx, c.x);
  EXPECT_EQ(win->firsty, c.top);
  EXPECT_EQ(win->firstx, c.left);
  EXPECT_EQ(win->lasty, 4);
  EXPECT_EQ(win->lastx, 9);
}

TEST_F(ScreenTest, CursSetHidesTheCursorUntilAskedToShowIt) {
  Window* win = newwin(3, 10, 5, 5);
  ASSERT_NE(win, nullptr);
  wmove(win, 1, 2);
  wrefresh(win);
  EXPECT_TRUE(pc::snapshot().cursor_visible());

  // curs_set returns the previous setting: 1 here, then 0 when the cursor is shown again. The
  // refused values 3 and -1 in between must not alter that.
  EXPECT_EQ(curs_set(0), 1);
  EXPECT_FALSE(pc::snapshot().cursor_visible()) << "hidden at once";
  waddch(win, 'a');
  wrefresh(win);
  EXPECT_FALSE(pc::snapshot().cursor_visible()) << "kept hidden by the refresh";

  EXPECT_EQ(curs_set(3), ERR);
  EXPECT_EQ(curs_set(-1), ERR);
  EXPECT_EQ(curs_set(1), 0) << "the invalid values changed nothing";
  wrefresh(win);
  EXPECT_TRUE(pc::snapshot().cursor_visible());
  // The window starts at (5, 5) and its cursor is at (1, 3), one column on from (1, 2) because of
  // the 'a', which gives screen row 6 and column 8.
  EXPECT_EQ(pc::snapshot().cursor_row, 6);
  EXPECT_EQ(pc::snapshot().cursor_column, 8);
  EXPECT_EQ(curs_set(2), 1);
  EXPECT_EQ(curs_set(1), 2);
}

// Backspace and Enter as the characters the keys give, F11 and F12 as the scan codes that follow
// the 0 of an untranslated extended key; the BIOS read drops F11 and F12, as the 84-key PC has
// none.
TEST_F(ScreenTest, KeyNamesNameWhatTheKeysGive) {
  set_window_flag(stdscr, 1, WF_KEYPAD | WF_META);
  // The first three words carry a character in the low byte: 0x08 once and 0x0D twice. The last
  // two have zero there, so each takes two reads, a 0 and then the scan code, even with WF_KEYPAD
  // set.
  keyboard().type({0x0E08, 0x1C0D, 0xE00D, 0x8500, 0x8600});
  EXPECT_EQ(getch(), KEY_BACKSPACE);
  EXPECT_EQ(getch(), KEY_ENTER);
  EXPECT_EQ(getch(), KEY_ENTER) << "keypad Enter";
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), KEY_SCAN_F11);
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), KEY_SCAN_F12);
  // With IM_NONL a carriage return is passed on as 0x0D and no longer becomes KEY_ENTER.
  input_mode = IM_NONL;
  keyboard().type(0x1C0D);
  EXPECT_EQ(getch(), 0x0D);
}

}  // namespace
}  // namespace wendril::test
