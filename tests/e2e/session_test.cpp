// The demo as a user runs it in a terminal: the start picture, moves, the help page, the output
// switch, the bounce, and the end, after which the terminal is as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "demo_screen.h"
#include "e2e_support.h"
#include "pty_child.h"

namespace wendril::test::e2e {
namespace {

using demo::Move;
using demo::View;

// What the user's terminal showed before the demo started; it must come back at the end.
constexpr std::string_view kShellScreen = "user@host:~/wendril/demo$ ./wendril-demo\r\n";

TEST(DemoSession, FromStartToEscAndTheTerminalAsItWas) {
  PtyOptions options = demo::demo_options();
  options.answer_queries = true;  // as a real terminal does
  PtyChild child(options);
  child.screen().enable_alternate_screen();
  child.screen().feed(kShellScreen);
  View view;
  ASSERT_TRUE(shows_main(child, view)) << "the start picture";

  for (const Move move :
       {Move::kUp, Move::kUp, Move::kLeft, Move::kDown, Move::kRight, Move::kRight, Move::kRight}) {
    ASSERT_TRUE(demo::apply(view, move));
    ASSERT_TRUE(type(child, demo::key_of(move)));
    ASSERT_TRUE(shows_main(child, view));
  }

  // F1 shows the help page; any key, even one the main screen does not handle, goes back.
  ASSERT_TRUE(type(child, demo::kKeyF1));
  ASSERT_TRUE(child.pump_until([&] { return shows_help(child.screen()); }, kPatience))
      << dump(child.screen());
  ASSERT_TRUE(type(child, "q"));
  ASSERT_TRUE(shows_main(child, view)) << "back from the help page";

  // F2 twice: the message changes, and the picture stays right with either output method.
  ASSERT_TRUE(type(child, demo::kKeyF2));
  view.status = demo::kBiosUpdating;
  ASSERT_TRUE(shows_main(child, view));
  ASSERT_TRUE(demo::apply(view, Move::kDown));
  ASSERT_TRUE(type(child, demo::kKeyDown));
  ASSERT_TRUE(shows_main(child, view)) << "a move with BIOS output";
  ASSERT_TRUE(type(child, demo::kKeyF2));
  view.status = demo::kDirectUpdating;
  ASSERT_TRUE(shows_main(child, view));

  // Enter bounces the box until a key; that key is swallowed, and the status line comes back.
  ASSERT_TRUE(type(child, demo::kKeyEnter));
  std::set<std::pair<int, int>> places;
  const auto bounced = [&] {
    if (demo::status_text(child.screen()) != demo::kBouncing) return false;
    if (const auto place = demo::find_box(child.screen())) places.insert(*place);
    return places.size() >= 3;
  };
  ASSERT_TRUE(child.pump_until(bounced, kPatience)) << "the box bounces\n" << dump(child.screen());
  ASSERT_TRUE(type(child, "q"));
  ASSERT_TRUE(child.pump_until([&] { return demo::status_text(child.screen()) == demo::kWelcome; },
                               kPatience))
      << dump(child.screen());
  ASSERT_TRUE(child.settle(kStepQuiet, kPatience));
  const auto stopped_at = demo::find_box(child.screen());
  ASSERT_TRUE(stopped_at) << dump(child.screen());
  view = View{stopped_at->first, stopped_at->second, std::string(demo::kWelcome)};
  EXPECT_EQ(demo::check_main(child.screen(), view), "");
  child.pump_for(std::chrono::milliseconds(200));
  EXPECT_EQ(demo::find_box(child.screen()), stopped_at) << "the bounce has stopped";
  EXPECT_TRUE(child.running()) << "the key that stopped the bounce reached the main loop";

  // The demo never asks for the mouse, so the terminal's own selection worked all along.
  for (const std::string_view on : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1006h"}) {
    EXPECT_EQ(child.output().find(on), std::string::npos) << "mouse reporting turned on";
  }
  EXPECT_EQ(child.screen().mouse_reporting(), 0);

  ASSERT_TRUE(ends_with_esc(child));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes())) << "the terminal's modes";
  // The user's own screen is back, with the cursor showing where it was left.
  const VtermScreen& screen = child.screen();
  EXPECT_EQ(screen.row_text(0).substr(0, kShellScreen.size() - 2),
            kShellScreen.substr(0, kShellScreen.size() - 2));
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 0);
  // Autowrap is on again: a line longer than the terminal continues on the next row.
  child.screen().feed(std::string(90, 'w'));
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 10);
}

// A terminal that had margin mode on gets it back at the end with margins the whole width, not
// those the last moves left set (libvterm brings back the margins last set when the mode is
// turned on again).
TEST(DemoSession, MarginsLeftSetByTheMovesAreGoneAtTheEnd) {
  PtyOptions options = demo::demo_options();
  options.answer_queries = true;
  options.terminal_setup = "\x1b[?69h";
  PtyChild child(options);
  View view;
  ASSERT_TRUE(shows_main(child, view));
  for (const Move move : {Move::kUp, Move::kUp}) {
    ASSERT_TRUE(demo::apply(view, move));
    ASSERT_TRUE(type(child, demo::key_of(move)));
    ASSERT_TRUE(shows_main(child, view));
  }
  ASSERT_NE(child.output().find("\x1b[6;17s"), std::string::npos) << "the moves set margins";
  ASSERT_TRUE(ends_with_esc(child));
  // A character inserted at the second column pushes the whole row right.
  child.screen().feed("\x1b[3;1Habcdefghijklmnopqrstuvwxyz\x1b[3;2H\x1b[@");
  EXPECT_EQ(child.screen().row_text(2).substr(0, 27), "a bcdefghijklmnopqrstuvwxyz");
}

// libvterm has margins but answers DA1 as a VT100: the box moved sideways is shown right without
// columns inserted or deleted, which only a terminal that says it is a VT420 is sent.
TEST(DemoSession, NoColumnEditingWhereTheTerminalIsNoVt420) {
  PtyOptions options = demo::demo_options();
  options.answer_queries = true;
  PtyChild child(options);
  View view;
  ASSERT_TRUE(shows_main(child, view));
  for (const Move move : {Move::kRight, Move::kRight, Move::kLeft, Move::kUp, Move::kRight}) {
    ASSERT_TRUE(demo::apply(view, move));
    ASSERT_TRUE(type(child, demo::key_of(move)));
    ASSERT_TRUE(shows_main(child, view));
  }
  EXPECT_NE(child.output().find("\x1b[?69h"), std::string::npos) << "margins were used";
  EXPECT_EQ(child.output().find("'~"), std::string::npos);
  EXPECT_EQ(child.output().find("'}"), std::string::npos);
  ASSERT_TRUE(ends_with_esc(child));
}

// Keys typed faster than the demo takes them all arrive, refused moves at the edges included:
// the picture after the burst is the one that the keys lead to.
TEST(DemoSession, TypeAheadBurstLosesNoKey) {
  PtyChild child(demo::demo_options());
  View view;
  ASSERT_TRUE(shows_main(child, view));
  std::string burst;
  const auto add = [&](Move move, int times) {
    for (int i = 0; i < times; ++i) {
      demo::apply(view, move);
      burst += demo::key_of(move);
    }
  };
  add(Move::kUp, 6);
  add(Move::kRight, 70);
  add(Move::kDown, 3);
  burst += demo::kKeyF2;
  view.status = demo::kBiosUpdating;
  add(Move::kLeft, 9);
  add(Move::kDown, 30);
  ASSERT_EQ(view.box_row, demo::kLastBoxRow);
  ASSERT_TRUE(type(child, burst));
  EXPECT_TRUE(shows_main(child, view));
  EXPECT_TRUE(ends_with_esc(child));
}

// Started other than from a terminal, the demo says why and ends with status 1.
TEST(DemoSession, RefusesWhenNotInATerminal) {
  const std::string command = "cd '" + demo::demo_folder() + "' && TERM=xterm-256color '" +
                              demo::demo_program() + "' </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) said += chunk;
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(said.find("not a terminal"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << "no terminal codes: " << said;
}

}  // namespace
}  // namespace wendril::test::e2e
