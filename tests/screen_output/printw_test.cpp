// Formatted output: formatting into the call's 512-byte buffer, then waddstr.
#include <cstdarg>
#include <cwchar>
#include <string>

#include "output_fixture.h"

namespace wendril::test {
namespace {

using PrintTest = ScreenTest;

// vwprintw is the form that a program's own formatted-output function passes its arguments on to.
[[gnu::format(printf, 2, 3)]] std::int16_t forward(Window* win, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(win, fmt, args);
  va_end(args);
  return result;
}

TEST_F(PrintTest, EachFormOfTheFamilyFormatsAndWrites) {
  Window* win = newwin(5, 40, 2, 2);
  EXPECT_EQ(wprintw(win, "%d|%-4s|%05.1f|%c|%x", -42, "ab", 3.14159, 'z', 255U), OK);
  EXPECT_EQ(row_text(win, 0, 0, 23), "-42|ab  |003.1|z|ff    ");
  EXPECT_EQ(mvwprintw(win, 2, 30, "%s", "there"), OK);
  EXPECT_EQ(row_text(win, 2, 30, 5), "there");
  EXPECT_EQ(forward(win, "%3d%%", 7), OK);
  EXPECT_EQ(row_text(win, 2, 35, 4), "  7%");
  EXPECT_EQ(printw("%s", "std"), OK);
  EXPECT_EQ(row_text(stdscr, 0, 0, 3), "std");
  EXPECT_EQ(mvprintw(24, 76, "%d", 1234), ERR) << "the result of the last waddch";
  EXPECT_EQ(row_text(stdscr, 24, 76), "1234");
}

TEST_F(PrintTest, ControlCharactersInTheTextActAsInWaddch) {
  Window* win = newwin(5, 20, 0, 0);
  EXPECT_EQ(wprintw(win, "ab\tc\nxy\bz\rQ"), OK);
  EXPECT_EQ(row_text(win, 0, 0, 9), "ab      c");
  EXPECT_EQ(row_text(win, 1, 0, 3), "Qz ");
  EXPECT_EQ(win->cury, 1);
  EXPECT_EQ(win->curx, 1);
}

TEST_F(PrintTest, MoveThatFailsWritesNothing) {
  Window* win = shown_window(5, 20, 0, 0);
  wmove(win, 1, 1);
  EXPECT_EQ(mvwprintw(win, 5, 0, "%s", "no"), ERR);
  EXPECT_EQ(mvwprintw(win, 0, -1, "%s", "no"), ERR);
  EXPECT_EQ(win->flags & WF_CHANGED, 0);
  EXPECT_EQ(win->cury, 1);
  EXPECT_EQ(win->curx, 1);

  wrefresh(stdscr);
  wmove(stdscr, 3, 3);
  EXPECT_EQ(mvprintw(30, 0, "%s", "no"), ERR);
  EXPECT_EQ(mvprintw(0, 80, "%s", "no"), ERR);
  EXPECT_EQ(stdscr->flags & WF_CHANGED, 0);
  EXPECT_EQ(stdscr->cury, 3);
  EXPECT_EQ(stdscr->curx, 3);
}

TEST_F(PrintTest, TextLongerThanTheBufferIsCutAt511Characters) {
  const std::string long_text(600, 'x');
  EXPECT_EQ(wprintw(stdscr, "%s", long_text.c_str()), OK);
  // 511 characters from (0, 0) on 80 columns end at row 6, column 30.
  EXPECT_EQ(stdscr->cury, 6);
  EXPECT_EQ(stdscr->curx, 31);
  EXPECT_EQ(row_text(stdscr, 6, 0, 32), std::string(31, 'x') + " ");
  EXPECT_EQ(row_text(stdscr, 7, 0, 1), " ");

  // The cut falls inside a conversion: 505 blanks and the first six digits.
  wmove(stdscr, 10, 0);
  EXPECT_EQ(wprintw(stdscr, "%505s%d", "", 1234567890), OK);
  EXPECT_EQ(row_text(stdscr, 16, 24, 8), " 123456 ");
  EXPECT_EQ(stdscr->cury, 16);
  EXPECT_EQ(stdscr->curx, 31);
}

TEST_F(PrintTest, TextThatCannotBeFormattedWritesNothing) {
  // A character with no multibyte form in the "C" locale makes the conversion fail.
  EXPECT_EQ(wprintw(stdscr, "ok%ls", L"\u00e9"), ERR);
  EXPECT_EQ(row_text(stdscr, 0, 0, 2), "  ");
}

}  // namespace
}  // namespace wendril::test
