// A null window, as newwin gives for a window that does not fit, handed to every operation that
// takes a window: each gives its failure result and changes nothing, on the display or anywhere.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "screen_support.h"
#include "support/case_name.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

// The result of vwprintw on a null window, through a real argument list.
[[gnu::format(printf, 1, 2)]] int vwprintw_null(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = vwprintw(nullptr, fmt, args);
  va_end(args);
  return result;
}

constexpr int kNothing = 1000;  // what the cases of operations that return nothing give

struct NullCase {
  const char* name;
  int (*call)();
  int failure;
};

const NullCase kNullCases[] = {
    {"set_window_flag", [] { return int{set_window_flag(nullptr, 1, WF_SCROLL)}; }, ERR},
    {"touch_region", [] { return touch_region(nullptr, 0, 0, 1, 1), kNothing; }, kNothing},
    {"touchwin", [] { return int{touchwin(nullptr)}; }, ERR},
    {"delwin", [] { return int{delwin(nullptr)}; }, ERR},
    {"wnoutrefresh", [] { return int{wnoutrefresh(nullptr)}; }, ERR},
    {"wrefresh", [] { return int{wrefresh(nullptr)}; }, ERR},
    {"mvwin", [] { return int{mvwin(nullptr, 0, 0)}; }, ERR},
    {"save_under_into_a_window", [] { return save_under(nullptr, stdscr) == nullptr ? 0 : 1; }, 0},
    {"save_under_making_one", [] { return save_under(nullptr, nullptr) == nullptr ? 0 : 1; }, 0},
    {"copy_to_newscr", [] { return copy_to_newscr(nullptr, 0, 0, 1, 1), kNothing; }, kNothing},
    {"refresh_direct_output", [] { return refresh_direct(nullptr, true), kNothing; }, kNothing},
    {"refresh_direct_images", [] { return refresh_direct(nullptr, false), kNothing; }, kNothing},
    {"wmove", [] { return int{wmove(nullptr, 0, 0)}; }, ERR},
    {"wmove_relative", [] { return int{wmove_relative(nullptr, 0, 0)}; }, ERR},
    {"waddch_cell", [] { return int{waddch(nullptr, Cell{0x0741})}; }, ERR},
    {"waddch_char", [] { return int{waddch(nullptr, 'a')}; }, ERR},
    {"waddch_int", [] { return int{waddch(nullptr, 'a' | A_BOLD)}; }, ERR},
    {"waddstr", [] { return int{waddstr(nullptr, "text")}; }, ERR},
    {"waddnstr", [] { return int{waddnstr(nullptr, "text", 2)}; }, ERR},
    {"mvwaddch", [] { return int{mvwaddch(nullptr, 0, 0, 'a')}; }, ERR},
    {"mvwaddstr", [] { return int{mvwaddstr(nullptr, 0, 0, "text")}; }, ERR},
    {"wclrtoeol", [] { return int{wclrtoeol(nullptr)}; }, ERR},
    {"wclrtobot", [] { return int{wclrtobot(nullptr)}; }, ERR},
    {"werase", [] { return int{werase(nullptr)}; }, ERR},
    {"wclear", [] { return int{wclear(nullptr)}; }, ERR},
    {"wdeleteln", [] { return int{wdeleteln(nullptr)}; }, ERR},
    {"scroll", [] { return int{scroll(nullptr)}; }, ERR},
    {"line_feed", [] { return int{line_feed(nullptr)}; }, ERR},
    {"rotate_lines", [] { return rotate_lines(nullptr, 0, 1), kNothing; }, kNothing},
    {"wgetch", [] { return int{wgetch(nullptr)}; }, -1},
    {"box", [] { return int{box(nullptr, 0xB3, 0xC4)}; }, ERR},
    {"wbox_region", [] { return int{wbox_region(nullptr, 0xB3, 0xC4, 0, 0, 2, 2)}; }, ERR},
    {"wprintw", [] { return int{wprintw(nullptr, "%d", 1)}; }, ERR},
    {"mvwprintw", [] { return int{mvwprintw(nullptr, 0, 0, "%d", 1)}; }, ERR},
    {"vwprintw", [] { return vwprintw_null("%d", 1); }, ERR},
};

// The library started and shown once, with a key typed, so that a crash, a store, a key read or a
// change of the library's state by an operation given null all show.
class NullWindowTest : public HeadlessTest, public ::testing::WithParamInterface<NullCase> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
    wrefresh(stdscr);
    keyboard().type(0x1E61);
    pc::reset_counters();
  }
};

INSTANTIATE_TEST_SUITE_P(EveryOperation, NullWindowTest, ::testing::ValuesIn(kNullCases),
                         CaseName{});

TEST_P(NullWindowTest, GivesTheFailureResultAndChangesNothing) {
  const Window screen = *stdscr;
  const Window shown = *curscr;
  const Window composed = *newscr;
  const std::uint16_t key_before = pending_key;

  EXPECT_EQ(GetParam().call(), GetParam().failure);

  const pc::Counters after = pc::counters();
  EXPECT_EQ(after.cells_stored + after.bios_writes + after.cursor_calls + after.scrolls +
                after.clears + after.keyboard_queries,
            0u)
      << "the display or the keyboard was used";
  EXPECT_EQ(std::memcmp(&screen, stdscr, sizeof screen), 0) << "stdscr changed";
  EXPECT_EQ(std::memcmp(&shown, curscr, sizeof shown), 0) << "curscr changed";
  EXPECT_EQ(std::memcmp(&composed, newscr, sizeof composed), 0) << "newscr changed";
  EXPECT_EQ(pending_window, nullptr);
  EXPECT_EQ(pending_key, key_before);
}

// The stdscr forms before initscr, when stdscr is still null: the same failure results, and no
// service of the PC is called (which would also start the terminal host).
struct UnstartedCase {
  const char* name;
  int (*call)();
  int failure;
};

const UnstartedCase kUnstartedCases[] = {
    {"refresh", [] { return int{refresh()}; }, ERR},
    {"move", [] { return int{move(1, 1)}; }, ERR},
    {"addch", [] { return int{addch('a')}; }, ERR},
    {"addstr", [] { return int{addstr("text")}; }, ERR},
    {"getch", [] { return int{getch()}; }, -1},
    {"clear", [] { return int{clear()}; }, ERR},
    {"erase", [] { return int{erase()}; }, ERR},
    {"clrtoeol", [] { return int{clrtoeol()}; }, ERR},
    {"mvaddch", [] { return int{mvaddch(1, 1, 'a')}; }, ERR},
    {"mvaddstr", [] { return int{mvaddstr(1, 1, "text")}; }, ERR},
    {"printw", [] { return int{printw("%d", 1)}; }, ERR},
    {"mvprintw", [] { return int{mvprintw(1, 1, "%d", 1)}; }, ERR},
};

class UnstartedTest : public HeadlessTest, public ::testing::WithParamInterface<UnstartedCase> {};

INSTANTIATE_TEST_SUITE_P(StdscrForms, UnstartedTest, ::testing::ValuesIn(kUnstartedCases),
                         CaseName{});

TEST_P(UnstartedTest, GivesTheFailureResultBeforeInitscr) {
  keyboard().type(0x1E61);
  pc::reset_counters();
  EXPECT_EQ(GetParam().call(), GetParam().failure);
  EXPECT_EQ(pc::counters().keyboard_queries + pc::counters().cursor_calls, 0u);
  EXPECT_EQ(stdscr, nullptr);
}

}  // namespace
}  // namespace wendril::test
