// endwin in a real pseudo-terminal: the terminal given back as it was found while the program goes
// on (its modes, its own screen, the cursor shown, the keyboard modes popped), with the last
// picture shown before; what the program prints then appears as usual; a key read after a
// shell-out takes the terminal again and shows the whole picture; and a program that ends right
// after endwin gives the terminal back once.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "picture_check.h"
#include "pty_child.h"
#include "pty_steps.h"
#include "vterm_screen.h"

namespace wendril::test {
namespace {

constexpr std::string_view kPrompt = "user@host:~$ endwin_probe";
constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";

PtyOptions probe(std::string_view mode) {
  PtyOptions options;
  options.program = WENDRIL_ENDWIN_PROBE;
  options.args = {std::string(mode)};
  // A shell that says where it is, and reads no start-up file.
  options.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "PS1=shell> ",
                 "ENV="};
  Answers answers;
  answers.kitty = true;  // so that there are keyboard modes to pop
  options.answers = answers;
  return options;
}

// The probe's picture: on the terminal's alternate screen, where the user's screen is not.
bool shows_picture(const VtermScreen& s) {
  return shown_row(s, 3) == "    The picture before endwin" &&
         shown_row(s, 24) == "    Press a key" && shown_row(s, 0).empty();
}

bool raw_input(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO)) == 0; }

TEST(Endwin, GivesTheTerminalBackForWhatTheProgramPrintsAndReads) {
  PtyChild child(probe("print"));
  child.screen().enable_alternate_screen();
  child.screen().feed(std::string(kPrompt) + " print\r\n");
  ASSERT_TRUE(shows(child, shows_picture, "the picture"));
  ASSERT_TRUE(raw_input(child.modes()));

  ASSERT_TRUE(type(child, "\xC3\xA9"));  // é, which reaches the program as 0x82
  ASSERT_TRUE(shows(
      child,
      [](const VtermScreen& s) {
        return shown_row(s, 1) == "printed after endwin" && shown_row(s, 2) == "second line" &&
               shown_row(s, 3) == "the key: \xC3\xA9";
      },
      "the lines printed after endwin, each at the start of its row, on the user's screen"));
  EXPECT_EQ(shown_row(child.screen(), 0), std::string(kPrompt) + " print");
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_TRUE(child.screen().cursor_visible());
  EXPECT_EQ(child.screen().cursor_row(), 4);
  EXPECT_EQ(child.screen().cursor_column(), 0);
  const std::string& out = child.output();
  EXPECT_EQ(occurrences(out, kKittyPush), occurrences(out, kKittyPop));
  EXPECT_EQ(occurrences(out, kLeaveScreen), 1);
  // The change made just before endwin was shown before the screen was left.
  const std::size_t goodbye = out.find("Goodbye");
  ASSERT_NE(goodbye, std::string::npos);
  EXPECT_LT(goodbye, out.rfind(kLeaveScreen));

  // The terminal's own modes: the line typed is echoed and edited by the terminal, read whole.
  const char erase = static_cast<char>(child.initial_modes().c_cc[VERASE]);
  ASSERT_TRUE(type(child, std::string("typed after endwinn") + erase + "\r"));
  ASSERT_TRUE(shows(
      child,
      [](const VtermScreen& s) {
        return shown_row(s, 4) == "typed after endwin" &&
               shown_row(s, 5) == "read: typed after endwin";
      },
      "the line echoed as typed, and read"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_EQ(occurrences(child.output(), kLeaveScreen), 1);  // given back once, not again at exit
}

// A shell-out that leaves the terminal raw (stty raw -echo) is undone at the end: the terminal
// gets the modes it had when the program started, not the shell-out's.
TEST(Endwin, ShellOutAndBackShowsTheWholePictureAgain) {
  for (const bool left_raw : {false, true}) {
    SCOPED_TRACE(left_raw ? "the shell left it raw" : "the shell left it as it was");
    PtyChild child(probe("shell"));
    child.screen().enable_alternate_screen();
    child.screen().feed(std::string(kPrompt) + " shell\r\n");
    ASSERT_TRUE(shows(child, shows_picture, "the picture"));

    ASSERT_TRUE(type(child, "x"));
    ASSERT_TRUE(shows(
        child,
        [](const VtermScreen& s) {
          return shown_row(s, 1) == "leaving for a shell" && shown_row(s, 2) == "shell>";
        },
        "the shell's prompt on the user's screen"));
    EXPECT_FALSE(raw_input(child.modes()));
    EXPECT_TRUE(child.screen().cursor_visible());
    ASSERT_TRUE(type(child, "echo from the shell\r"));
    ASSERT_TRUE(shows_row(child, 3, "from the shell"));
    if (left_raw) {
      ASSERT_TRUE(type(child, "stty raw -echo\r"));
      ASSERT_TRUE(child.pump_until([&] { return raw_input(child.modes()); }, kPatience));
    }
    ASSERT_TRUE(type(child, left_raw ? "exit\n" : "exit\r"));

    // wrefresh(curscr) and the next key read: the terminal taken again, the picture drawn whole.
    ASSERT_TRUE(shows(
        child,
        [](const VtermScreen& s) {
          return shows_picture(s) && shown_row(s, 5) == "    Back from the shell";
        },
        "the picture again, with the line added after the shell"));
    EXPECT_TRUE(raw_input(child.modes()));
    // Yellow on blue (attribute 0x1E), in the colours an xterm-256color terminal is given.
    const TerminalCell title = resolve_reverse(child.screen().cell(3, 4));
    const TerminalCell yellow_on_blue =
        expected_cell(3, terminal::ColourDepth::kPalette256, 0x1E00 | 'T');
    EXPECT_EQ(title.fg, yellow_on_blue.fg) << to_string(title);
    EXPECT_EQ(title.bg, yellow_on_blue.bg) << to_string(title);
    EXPECT_EQ(occurrences(child.output(), kEnterScreen), 2);

    ASSERT_TRUE(type(child, "x"));
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
    EXPECT_EQ(shown_row(child.screen(), 3), "from the shell");  // the user's screen, as left
    const std::string& out = child.output();
    EXPECT_EQ(occurrences(out, kLeaveScreen), 2);
    EXPECT_EQ(occurrences(out, kKittyPush), occurrences(out, kKittyPop));
  }
}

// libvterm's VTERM_PROP_MOUSE while presses, releases and drags are reported.
constexpr int kDragReports = 2;

TEST(Endwin, MouseReportsAreOffWhileTheTerminalIsGivenBack) {
  PtyChild child(probe("mouse"));
  child.screen().enable_alternate_screen();
  child.screen().feed(std::string(kPrompt) + " mouse\r\n");
  ASSERT_TRUE(shows(
      child,
      [](const VtermScreen& s) { return shows_picture(s) && s.mouse_reporting() == kDragReports; },
      "the picture, with mouse reports asked for"));
  ASSERT_TRUE(type(child, "x"));
  ASSERT_TRUE(shows(
      child, [](const VtermScreen& s) { return shown_row(s, 2) == "shell>"; }, "the shell"));
  EXPECT_EQ(child.screen().mouse_reporting(), 0) << "the shell's terminal reports the mouse";
  ASSERT_TRUE(type(child, "exit\r"));
  ASSERT_TRUE(shows(
      child,
      [](const VtermScreen& s) {
        return shown_row(s, 5) == "    Back from the shell" && s.mouse_reporting() == kDragReports;
      },
      "the picture again, with mouse reports"));
  ASSERT_TRUE(type(child, "\x1b[<0;5;5M\x1b[<0;5;5m"));  // a click is a key here too
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_EQ(child.screen().mouse_reporting(), 0);
}

TEST(Endwin, DemoThatEndsRightAfterItGivesTheTerminalBackOnce) {
  PtyOptions options;
  options.program = WENDRIL_DEMO_PATH;
  options.cwd = WENDRIL_DEMO_DIR;
  options.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  options.answer_queries = true;
  PtyChild child(options);
  child.screen().enable_alternate_screen();
  child.screen().feed("user@host:~/wendril/demo$ ./wendril-demo\r\n");
  ASSERT_TRUE(shows(
      child,
      [](const VtermScreen& s) {
        return shown_row(s, 0).find("F1 for more help") != std::string::npos;
      },
      "the demo's status line"));
  ASSERT_TRUE(type(child, "\x1b"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_EQ(shown_row(child.screen(), 0), "user@host:~/wendril/demo$ ./wendril-demo");
  EXPECT_TRUE(child.screen().cursor_visible());
  EXPECT_EQ(occurrences(child.output(), kLeaveScreen), 1);
}

}  // namespace
}  // namespace wendril::test
