// A program tested the way its programmer would test it on the headless PC: keys typed by name and
// as text, the display read while the program waits for each key, and the key codes the named keys
// give through wgetch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

// A small program: a counter on row 0 that Up and Down change, a line of typed text on row 2, and
// Esc to leave. Returns the count it ended with.
int counter_program() {
  initscr();
  set_window_flag(stdscr, 1, WF_KEYPAD);
  int count = 0;
  std::string typed;
  for (;;) {
    werase(stdscr);
    mvwprintw(stdscr, 0, 0, "Count: %d", count);
    mvwprintw(stdscr, 2, 0, "> %s", typed.c_str());
    wrefresh(stdscr);
    const int key = wgetch(stdscr);
    if (key == 0x1B) break;
    if (key == KEY_UP) ++count;
    if (key == KEY_DOWN) --count;
    if (key >= 0x20 && key < 0x7F) typed += static_cast<char>(key);
  }
  endwin();
  return count;
}

TEST_F(HeadlessTest, ProgramIsWatchedAtEveryWaitForAKey) {
  std::vector<std::string> counts;
  std::vector<std::string> lines;
  int cursor_column = -1;
  keyboard().on_wait([&](pc::HeadlessHost& host) {
    counts.push_back(pc::display_row(0));
    lines.push_back(pc::display_row(2));
    switch (host.waits()) {
      case 1:
        host.type({pc::keys::kUp, pc::keys::kUp});
        break;
      case 2:
        host.type(pc::keys::kDown);
        break;
      case 3:
        host.type_text("hi");
        break;
      case 4:
        cursor_column = pc::snapshot().cursor_column;
        host.type(pc::keys::kEsc);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(counter_program(), 1);
  // Keys typed together arrive together: the program does not wait between them.
  EXPECT_EQ(counts, (std::vector<std::string>{"Count: 0", "Count: 2", "Count: 1", "Count: 1"}));
  EXPECT_EQ(lines, (std::vector<std::string>{">", ">", ">", "> hi"}));
  EXPECT_EQ(cursor_column, 4);
  EXPECT_EQ(keyboard().waits(), 4U);
}

TEST_F(HeadlessTest, ProgramThatWaitsForMoreThanTheTestTypesFailsInsteadOfHanging) {
  keyboard().type(pc::keys::kUp);
  EXPECT_THROW(counter_program(), pc::ScriptExhausted);
  EXPECT_EQ(pc::display_row(0), "Count: 1");
}

TEST_F(HeadlessTest, EndwinGivesTheConsoleBackUntilTheNextKeyRead) {
  initscr();
  mvaddstr(0, 0, "kept");
  refresh();
  EXPECT_FALSE(keyboard().given_back());
  EXPECT_EQ(endwin(), OK);
  EXPECT_TRUE(keyboard().given_back());
  EXPECT_EQ(pc::display_row(0), "kept");  // the display is neither cleared nor refreshed
  keyboard().type(pc::keys::kEnter);
  EXPECT_EQ(getch(), KEY_ENTER);
  EXPECT_FALSE(keyboard().given_back());
  EXPECT_EQ(keyboard().give_backs(), 1U);
}

struct KeyCode {
  const char* name;
  std::uint16_t word;
  int code;  // what wgetch returns with WF_KEYPAD and WF_META
};

class NamedKeyCodeTest : public HeadlessTest, public ::testing::WithParamInterface<KeyCode> {};

TEST_P(NamedKeyCodeTest, ReachesTheProgramAsItsKeyCode) {
  initscr();
  set_window_flag(stdscr, 1, WF_KEYPAD | WF_META);
  keyboard().type(GetParam().word);
  EXPECT_EQ(wgetch(stdscr), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Keys, NamedKeyCodeTest,
                         ::testing::Values(KeyCode{"Down", pc::keys::kDown, KEY_DOWN},
                                           KeyCode{"PageUp", pc::keys::kPageUp, KEY_PPAGE},
                                           KeyCode{"Delete", pc::keys::kDelete, KEY_DC},
                                           KeyCode{"CtrlLeft", pc::keys::kCtrlLeft, KEY_CTL_LEFT},
                                           KeyCode{"ShiftTab", pc::keys::kShiftTab, KEY_BTAB},
                                           KeyCode{"F1", pc::keys::f(1), KEY_F(1)},
                                           KeyCode{"ShiftF2", pc::keys::shift_f(2), KEY_F(12)},
                                           KeyCode{"AltF10", pc::keys::alt_f(10), KEY_F(40)},
                                           KeyCode{"AltX", pc::keys::alt('x'), 'x' | 0x80},
                                           KeyCode{"Enter", pc::keys::kEnter, '\n'},
                                           KeyCode{"Backspace", pc::keys::kBackspace, '\b'},
                                           KeyCode{"CtrlA", pc::keys::ctrl('a'), 1}),
                         CaseName{});

}  // namespace
}  // namespace wendril::test
