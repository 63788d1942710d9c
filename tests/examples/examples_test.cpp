// The example programs as a user runs them: each in its own pseudo-terminal read by libvterm,
// driven by the bytes an xterm sends for the keys, the picture checked after every step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "picture_check.h"
#include "pty_child.h"
#include "pty_steps.h"
#include "run_command.h"
#include "temp_dir.h"
#include "vterm_screen.h"

namespace wendril::test {
namespace {

constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kPageUp = "\x1b[5~";
constexpr std::string_view kPageDown = "\x1b[6~";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kEnd = "\x1b[F";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kAltX = "\x1bx";

std::string row(const VtermScreen& screen, int r) { return shown_row(screen, r); }

// A mouse report as xterm sends it in the SGR encoding (1006): the button code, the cell's column
// and row counted from 1, M for a press (or motion, or a wheel step) and m for a release.
std::string sgr_mouse(int code, int row, int column, bool release = false) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" +
         std::to_string(row + 1) + (release ? "m" : "M");
}
constexpr int kLeftButton = 0;
constexpr int kRightButton = 2;
constexpr int kWheelUp = 64;
constexpr int kWheelDown = 65;
// libvterm's VTERM_PROP_MOUSE for presses, releases and motion while a button is held.
constexpr int kDragReports = 2;

// Whether a cell shows black on light grey, the PC's reverse video, whichever way the terminal
// was told (the examples run with TERM=xterm-256color, so in the 256-colour palette's colours).
bool reverse_video(const TerminalCell& cell) {
  const TerminalCell seen = resolve_reverse(cell);
  const TerminalCell reverse = expected_cell(3, terminal::ColourDepth::kPalette256, 0x7020);
  return seen.reverse || (seen.bg == reverse.bg && seen.fg == reverse.fg);
}

class ExampleRun {
 public:
  explicit ExampleRun(const std::string& program, std::vector<std::string> args = {},
                      bool job_control = false)
      : child_(options(program, std::move(args), job_control)) {
    child_.screen().enable_alternate_screen();
    child_.screen().feed("user@host:~$ example\r\n");
  }

  VtermScreen& screen() { return child_.screen(); }
  PtyChild& child() { return child_; }

  ::testing::AssertionResult shows(const std::function<bool(const VtermScreen&)>& shown,
                                   std::string_view what) {
    return test::shows(child_, shown, what);
  }
  ::testing::AssertionResult shows_row(int r, std::string_view text) {
    return test::shows_row(child_, r, text);
  }
  ::testing::AssertionResult type(std::string_view keys) { return test::type(child_, keys); }
  // Types the key and waits until the program has taken it and its picture has settled.
  ::testing::AssertionResult press(std::string_view key) {
    if (!type(key)) return ::testing::AssertionFailure() << "the program took no input";
    if (child_.settle(kStepQuiet, kPatience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no settled picture after the key";
  }
  // Ends the program with `key` and checks that it left with status 0 and gave the terminal back.
  ::testing::AssertionResult ends_with(std::string_view key) {
    if (!type(key)) return ::testing::AssertionFailure() << "the program took no input";
    const ExitStatus status = child_.wait_exit(kPatience);
    if (!(status.exited && status.code == 0)) {
      return ::testing::AssertionFailure() << "the program " << status.describe();
    }
    if (!same_modes(child_.modes(), child_.initial_modes())) {
      return ::testing::AssertionFailure() << "the terminal's modes were not given back";
    }
    if (row(child_.screen(), 0) != "user@host:~$ example") {
      return ::testing::AssertionFailure() << "the user's screen did not come back:\n"
                                           << dump(child_.screen());
    }
    return ::testing::AssertionSuccess();
  }

 private:
  static PtyOptions options(const std::string& program, std::vector<std::string> args,
                            bool job_control) {
    PtyOptions o;
    o.job_control = job_control;
    o.program = program;
    o.args = std::move(args);
    o.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    o.answer_queries = true;
    return o;
  }
  PtyChild child_;
};

// "line 007": how the test file names its line 7.
std::string line_name(int number) {
  const std::string digits = std::to_string(number);
  return "line " + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// A text file of `count` lines "line 001" ..., with a tab in line 5 and line 7 longer than the
// screen; removed at the end of the test.
class TextFile {
 public:
  explicit TextFile(int count)
      : path_(std::filesystem::temp_directory_path() /
              ("wendril-view-" + std::to_string(::getpid()) + ".txt")) {
    std::ofstream out(path_);
    for (int i = 1; i <= count; ++i) {
      out << line_name(i);
      if (i == 5) out << "\tafter a tab";
      if (i == 7) out << std::string(100, '=');
      out << "\r\n";
    }
  }
  ~TextFile() { std::filesystem::remove(path_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  [[nodiscard]] std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(FileViewer, ScrollsWithTheCursorAndPageKeysUnderAStatusLine) {
  const TextFile file(100);
  ExampleRun view(WENDRIL_VIEW_PATH, {file.path()});
  const auto shows_lines = [&](int first) {
    const std::string status =
        "lines " + std::to_string(first) + "-" + std::to_string(first + 23) + " of 100";
    return view.shows(
        [&](const VtermScreen& s) {
          return row(s, 0).starts_with(line_name(first)) &&
                 row(s, 23).starts_with(line_name(first + 23)) &&
                 row(s, 24).find(status) != std::string::npos;
        },
        "lines from " + std::to_string(first) + " and the status \"" + status + "\"");
  };
  ASSERT_TRUE(shows_lines(1));
  EXPECT_EQ(row(view.screen(), 4), "line 005        after a tab");
  EXPECT_EQ(row(view.screen(), 6), "line 007" + std::string(72, '='));  // cut at the screen's edge
  EXPECT_NE(row(view.screen(), 24).find(file.path()), std::string::npos);
  EXPECT_TRUE(reverse_video(view.screen().cell(24, 0)));
  EXPECT_FALSE(view.screen().cursor_visible());

  ASSERT_TRUE(view.press(kDown));
  ASSERT_TRUE(view.press(kDown));
  ASSERT_TRUE(shows_lines(3));
  EXPECT_EQ(row(view.screen(), 4), "line 007" + std::string(72, '='));
  ASSERT_TRUE(view.press(kPageDown));
  ASSERT_TRUE(shows_lines(26));  // a page on keeps the last line of the page before
  ASSERT_TRUE(view.press(kEnd));
  ASSERT_TRUE(shows_lines(77));
  ASSERT_TRUE(view.press(kDown));  // nothing below the end
  ASSERT_TRUE(shows_lines(77));
  ASSERT_TRUE(view.press(kUp));
  ASSERT_TRUE(shows_lines(76));
  ASSERT_TRUE(view.press(kPageUp));
  ASSERT_TRUE(shows_lines(53));
  ASSERT_TRUE(view.press(kAltX));  // a key without a key code is no 'q' and moves nothing
  ASSERT_TRUE(shows_lines(53));
  ASSERT_TRUE(view.press(kHome));
  ASSERT_TRUE(shows_lines(1));
  ASSERT_TRUE(view.press(kPageUp));
  ASSERT_TRUE(shows_lines(1));
  EXPECT_TRUE(view.ends_with("q"));
}

TEST(FileViewer, TheWheelScrollsThreeLinesAStep) {
  const TextFile file(100);
  ExampleRun view(WENDRIL_VIEW_PATH, {file.path()});
  const auto shows_top = [&](int first) {
    return view.shows(
        [&](const VtermScreen& s) {
          return row(s, 0).starts_with(line_name(first)) && s.mouse_reporting() == kDragReports;
        },
        "lines from " + std::to_string(first));
  };
  ASSERT_TRUE(shows_top(1));
  ASSERT_TRUE(view.press(sgr_mouse(kWheelDown, 10, 10)));
  ASSERT_TRUE(shows_top(4));
  ASSERT_TRUE(view.press(sgr_mouse(kWheelDown, 10, 10) + sgr_mouse(kWheelDown, 10, 10)));
  ASSERT_TRUE(shows_top(10));
  ASSERT_TRUE(view.press(sgr_mouse(kWheelUp, 3, 70)));
  ASSERT_TRUE(shows_top(7));
  ASSERT_TRUE(view.press(sgr_mouse(kLeftButton, 3, 70) + sgr_mouse(kLeftButton, 3, 70, true)));
  ASSERT_TRUE(shows_top(7));  // a click scrolls nothing
  EXPECT_TRUE(view.ends_with("q"));
  EXPECT_EQ(view.screen().mouse_reporting(), 0) << "mouse reports left on";
}

TEST(FileViewer, ShorterThanTheScreenAndMissing) {
  const TextFile file(3);
  ExampleRun view(WENDRIL_VIEW_PATH, {file.path()});
  ASSERT_TRUE(view.shows(
      [](const VtermScreen& s) {
        return row(s, 2) == "line 003" && row(s, 3).empty() &&
               row(s, 24).find("lines 1-3 of 3") != std::string::npos;
      },
      "three lines"));
  ASSERT_TRUE(view.press(kPageDown));
  ASSERT_TRUE(view.press(kEnd));
  EXPECT_EQ(row(view.screen(), 0), "line 001");
  EXPECT_TRUE(view.ends_with(kEsc));

  PtyOptions missing;
  missing.program = WENDRIL_VIEW_PATH;
  missing.args = {"/nonexistent/file.txt"};
  missing.env = {"TERM=xterm-256color"};
  missing.capture_errors = true;
  PtyChild child(missing);
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(1));
  EXPECT_NE(child.errors().find("cannot read /nonexistent/file.txt"), std::string::npos);
}

constexpr int kMenuTop = 7;  // the screen row of the first item
constexpr int kItemColumn = 30;

// Which item shows in reverse video; -1 when none or more than one.
int selected_item(const VtermScreen& s) {
  int selected = -1;
  for (int i = 0; i < 5; ++i) {
    if (!reverse_video(s.cell(kMenuTop + i, kItemColumn))) continue;
    if (selected != -1) return -1;
    selected = i;
  }
  return selected;
}

// The cells of rows [first, last] as the terminal shows them, to compare pictures (reverse video
// resolved, since the same look may be drawn either way).
std::vector<TerminalCell> cells(const VtermScreen& s, int first, int last) {
  std::vector<TerminalCell> out;
  for (int r = first; r <= last; ++r) {
    for (int c = 0; c < s.columns(); ++c) out.push_back(resolve_reverse(s.cell(r, c)));
  }
  return out;
}

TEST(Menu, SelectsInReverseVideoAndPutsBackWhatThePopUpCovered) {
  ExampleRun menu(WENDRIL_MENU_PATH);
  const auto selects = [&](int item) {
    return menu.shows([&](const VtermScreen& s) { return selected_item(s) == item; },
                      "item " + std::to_string(item) + " selected, alone");
  };
  ASSERT_TRUE(menu.shows_row(0, "  Wendril menu example"));
  ASSERT_TRUE(selects(0));
  EXPECT_NE(row(menu.screen(), kMenuTop).find("Open a file"), std::string::npos);
  EXPECT_NE(row(menu.screen(), kMenuTop + 4).find("Quit"), std::string::npos);
  ASSERT_TRUE(menu.press(kDown));
  ASSERT_TRUE(selects(1));
  ASSERT_TRUE(menu.press(kUp));
  ASSERT_TRUE(menu.press(kUp));  // from the top round to the bottom
  ASSERT_TRUE(selects(4));
  ASSERT_TRUE(menu.press(kDown));
  ASSERT_TRUE(menu.press(kDown));
  ASSERT_TRUE(selects(1));

  const std::vector<TerminalCell> before = cells(menu.screen(), 0, 24);
  ASSERT_TRUE(menu.press(kEnter));
  ASSERT_TRUE(menu.shows(
      [](const VtermScreen& s) {
        return row(s, 12).find("You chose: Save the file") != std::string::npos;
      },
      "the pop-up"));
  EXPECT_NE(cells(menu.screen(), 0, 24), before);
  ASSERT_TRUE(menu.press(kAltX));  // any key closes it, an extended one too
  ASSERT_TRUE(menu.shows([&](const VtermScreen& s) { return cells(s, 0, 24) == before; },
                         "the menu exactly as before the pop-up"));
  ASSERT_TRUE(selects(1));  // and the Alt key's scan code was not taken for a key of the menu

  ASSERT_TRUE(menu.press(kUp));
  ASSERT_TRUE(menu.press(kUp));
  ASSERT_TRUE(selects(4));
  EXPECT_TRUE(menu.ends_with(kEnter));  // Quit
}

TEST(Menu, AClickChoosesAnItemAndTheReportsEndWithTheProgram) {
  ExampleRun menu(WENDRIL_MENU_PATH);
  const auto click = [&](int button, int r, int c) {
    return menu.press(sgr_mouse(button, r, c) + sgr_mouse(button, r, c, true));
  };
  ASSERT_TRUE(menu.shows(
      [](const VtermScreen& s) {
        return selected_item(s) == 0 && s.mouse_reporting() == kDragReports;
      },
      "the menu, with mouse reports asked for"));
  // Clicks away from kItemColumn: the pointer changes the colours of the cell it is on.
  constexpr int kClickColumn = kItemColumn + 6;
  ASSERT_TRUE(click(kLeftButton, kMenuTop + 2, kClickColumn));
  ASSERT_TRUE(menu.shows(
      [](const VtermScreen& s) { return row(s, 12).find("You chose: Print") != std::string::npos; },
      "the pop-up for the item clicked"));
  ASSERT_TRUE(click(kRightButton, 0, 0));  // a click anywhere closes it
  ASSERT_TRUE(menu.shows(
      [](const VtermScreen& s) {
        return selected_item(s) == 2 && row(s, 12).find("You chose") == std::string::npos;
      },
      "the menu again, the clicked item selected"));
  // Pressed on one item and released on another: the first is selected, nothing chosen.
  ASSERT_TRUE(menu.press(sgr_mouse(kLeftButton, kMenuTop, kClickColumn) +
                         sgr_mouse(kLeftButton, kMenuTop + 3, kClickColumn, true)));
  ASSERT_TRUE(menu.shows([](const VtermScreen& s) { return selected_item(s) == 0; },
                         "the item pressed on selected"));
  EXPECT_EQ(row(menu.screen(), 12).find("You chose"), std::string::npos);
  EXPECT_TRUE(menu.ends_with(kEsc));
  EXPECT_EQ(menu.screen().mouse_reporting(), 0) << "mouse reports left on";
}

// A stop gives the terminal back with its mouse reports off; continuing asks for them again.
TEST(Menu, MouseReportsAreOffWhileStopped) {
  ExampleRun menu(WENDRIL_MENU_PATH, {}, true);
  ASSERT_TRUE(menu.shows(
      [](const VtermScreen& s) {
        return selected_item(s) == 0 && s.mouse_reporting() == kDragReports;
      },
      "the menu, with mouse reports asked for"));
  menu.child().signal(SIGTSTP);
  ASSERT_TRUE(menu.child().next_job_status(kPatience).has_value());
  menu.child().pump_for(std::chrono::milliseconds(50));
  EXPECT_EQ(menu.screen().mouse_reporting(), 0) << "reports on while stopped";
  menu.child().signal(SIGCONT);
  ASSERT_TRUE(menu.child().next_job_status(kPatience).has_value());
  ASSERT_TRUE(menu.shows([](const VtermScreen& s) { return s.mouse_reporting() == kDragReports; },
                         "mouse reports asked for again"));
  EXPECT_TRUE(menu.ends_with(kEsc));
  EXPECT_EQ(menu.screen().mouse_reporting(), 0);
}

// A program that only polls the mouse is shown, and sees the terminal's reports.
TEST(MousePolling, SeesClicksWithoutReadingAKey) {
  ExampleRun probe(WENDRIL_MOUSE_POLL_PROBE);
  ASSERT_TRUE(probe.shows(
      [](const VtermScreen& s) {
        return row(s, 0) == "Click to go on" && s.mouse_reporting() == kDragReports;
      },
      "the line, with mouse reports asked for"));
  ASSERT_TRUE(probe.type(sgr_mouse(kLeftButton, 5, 7)));
  ASSERT_TRUE(probe.shows_row(1, "Held at 5 7"));
  EXPECT_TRUE(probe.ends_with(sgr_mouse(kLeftButton, 5, 7, true)));
}

TEST(Menu, EscEnds) {
  ExampleRun menu(WENDRIL_MENU_PATH);
  ASSERT_TRUE(menu.shows_row(0, "  Wendril menu example"));
  EXPECT_TRUE(menu.ends_with(kEsc));
}

constexpr int kTextTop = 3;    // the screen row of the typing window's first row
constexpr int kTextLeft = 10;  // its first column
constexpr int kTextRows = 12;
constexpr int kTextColumns = 60;

// Row `r` of the typing window as the terminal shows it, without the blanks at its end.
std::string text_row(const VtermScreen& s, int r) {
  std::string text;
  for (int c = kTextLeft; c < kTextLeft + kTextColumns; ++c) {
    const char32_t glyph = s.cell(kTextTop + r, c).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(TypingWindow, EchoesWithTabAndBackspaceAndScrolls) {
  ExampleRun typing(WENDRIL_TYPE_PATH);
  ASSERT_TRUE(typing.shows(
      [](const VtermScreen& s) { return row(s, 24).find("0 keys typed") != std::string::npos; },
      "the status line"));
  const std::string top_border = row(typing.screen(), kTextTop - 1);
  const std::string bottom_border = row(typing.screen(), kTextTop + kTextRows);
  EXPECT_TRUE(typing.screen().cursor_visible());
  // A program that never asks for the mouse leaves it to the terminal (its own selection).
  EXPECT_EQ(typing.screen().mouse_reporting(), 0);
  EXPECT_EQ(typing.screen().cursor_row(), kTextTop);
  EXPECT_EQ(typing.screen().cursor_column(), kTextLeft);

  ASSERT_TRUE(typing.type("hello\tworld"));
  ASSERT_TRUE(typing.shows([](const VtermScreen& s) { return text_row(s, 0) == "hello   world"; },
                           "echo with a tab"));
  EXPECT_EQ(typing.screen().cursor_column(), kTextLeft + 13);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(typing.type(kBackspace));
  ASSERT_TRUE(typing.shows(
      [](const VtermScreen& s) {
        return text_row(s, 0) == "hello" && s.cursor_column() == kTextLeft + 8;
      },
      "five characters taken back"));
  ASSERT_TRUE(typing.type("\x1bx"));  // an extended key types nothing
  ASSERT_TRUE(typing.type("!"));
  ASSERT_TRUE(typing.shows([](const VtermScreen& s) { return text_row(s, 0) == "hello   !"; },
                           "the next character where the cursor was"));

  // A row's end goes on at the next row; a newline on the bottom row scrolls the window.
  ASSERT_TRUE(typing.type(kEnter));
  ASSERT_TRUE(typing.type(std::string(kTextColumns + 3, 'w')));
  for (int line = 3; line <= 12; ++line) {
    ASSERT_TRUE(typing.type(kEnter));
    ASSERT_TRUE(typing.type("line " + std::to_string(line)));
  }
  ASSERT_TRUE(
      typing.shows([](const VtermScreen& s) { return text_row(s, kTextRows - 1) == "line 12"; },
                   "the last line on the bottom row"));
  const VtermScreen& s = typing.screen();
  EXPECT_EQ(text_row(s, 0), std::string(kTextColumns, 'w'));  // "hello   !" scrolled off
  EXPECT_EQ(text_row(s, 1), "www");
  EXPECT_EQ(text_row(s, 2), "line 3");
  EXPECT_EQ(row(s, kTextTop - 1), top_border);  // the frame stays
  EXPECT_EQ(row(s, kTextTop + kTextRows), bottom_border);
  EXPECT_EQ(s.cursor_row(), kTextTop + kTextRows - 1);
  EXPECT_EQ(s.cursor_column(), kTextLeft + 7);
  EXPECT_TRUE(typing.ends_with(kEsc));
}

// The editor: a file edited with typed characters, Enter, Backspace, Del and Ctrl-Y, the view
// moved a line at a time past the bottom and back, saved with F2, and Esc asking before it drops
// changes.
TEST(Editor, EditsALineFileSavesAndAsksBeforeDroppingChanges) {
  const TempDir dir("wendril-edit");
  std::string text;
  for (int i = 1; i <= 40; ++i) text += line_name(i) + "\n";
  // A UTF-8 name, as Linux names files: the status line shows it as written.
  const std::string path = dir.write("caf\xC3\xA9.txt", text).string();
  ExampleRun edit(WENDRIL_EDIT_PATH, {path});
  const auto status_says = [&](const std::string& what) {
    return edit.shows(
        [&](const VtermScreen& s) { return row(s, 24).find(what) != std::string::npos; },
        "the status line saying \"" + what + "\"");
  };
  ASSERT_TRUE(status_says("line 1/40 col 1"));
  ASSERT_TRUE(status_says("caf\xC3\xA9.txt"));
  ASSERT_TRUE(status_says("F2 save  Esc quit  ^Y delete line"));
  EXPECT_TRUE(reverse_video(edit.screen().cell(24, 0)));
  EXPECT_EQ(row(edit.screen(), 23), line_name(24));
  EXPECT_EQ(edit.screen().cursor_row(), 0);

  ASSERT_TRUE(edit.type("\x1b[F!"));   // End, then a character at the end of line 1
  ASSERT_TRUE(edit.type("\x1b[H>"));   // Home, one at its start
  ASSERT_TRUE(edit.type("\x1b[B\r"));  // Down, Enter: line 2 splits at column 2
  ASSERT_TRUE(edit.shows(
      [](const VtermScreen& s) {
        return row(s, 0) == ">line 001!" && row(s, 1) == "l" && row(s, 2) == "ine 002" &&
               row(s, 3) == line_name(3) && row(s, 23) == line_name(23);
      },
      "the two characters and the split line"));
  ASSERT_TRUE(edit.type(std::string(kBackspace)));  // joins them again
  ASSERT_TRUE(edit.type("\x1b[3~"));                // Del: the 'i'
  ASSERT_TRUE(edit.type("\x1b[B\x19"));             // Down, Ctrl-Y: line 3 goes
  ASSERT_TRUE(edit.shows(
      [](const VtermScreen& s) {
        return row(s, 1) == "lne 002" && row(s, 2) == line_name(4) && row(s, 23) == line_name(25);
      },
      "the joined line, one character and one line fewer"));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(edit.type(kDown));
  ASSERT_TRUE(status_says("line 33/39"));
  ASSERT_TRUE(edit.shows([](const VtermScreen& s) { return row(s, 23) == line_name(34); },
                         "the view moved down with the cursor"));
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(edit.type(kUp));
  ASSERT_TRUE(status_says("line 1/39"));
  ASSERT_TRUE(edit.shows([](const VtermScreen& s) { return row(s, 0) == ">line 001!"; },
                         "the view back at the top"));

  ASSERT_TRUE(edit.type("\x1bOQ"));  // F2
  ASSERT_TRUE(status_says("saved, 39 lines"));
  ASSERT_TRUE(edit.type("x"));
  ASSERT_TRUE(edit.press(kEsc));
  ASSERT_TRUE(status_says("Drop the changes? y/n"));
  ASSERT_TRUE(edit.type("n"));
  ASSERT_TRUE(status_says("kept"));
  ASSERT_TRUE(edit.press(kEsc));
  ASSERT_TRUE(status_says("Drop the changes? y/n"));
  EXPECT_TRUE(edit.ends_with("y"));

  std::string saved = ">line 001!\nlne 002\n";
  for (int i = 4; i <= 40; ++i) saved += line_name(i) + "\n";
  EXPECT_EQ(read_file(path), saved);
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// The menu in tmux, with tmux's own terminal read by libvterm: a click made on the outer terminal
// reaches the program through tmux (which asks its terminal for the mouse because the program in
// its pane did), and tmux's terminal has mouse reports off again once the program has ended.
TEST(MenuInTmux, AClickThroughTmuxChoosesAnItem) {
  ASSERT_EQ(::access(WENDRIL_TMUX, X_OK), 0) << "tmux cannot be run (install tmux)";
  const TempDir folder("wendril-tmux-mouse");
  std::ofstream(folder.path() / "tmux.conf") << "set -g status off\n"
                                                "set -g default-terminal tmux-256color\n";
  PtyOptions options;
  options.program = WENDRIL_TMUX;
  options.args = {"-L",          "mouse",
                  "-f",          (folder.path() / "tmux.conf").string(),
                  "new-session", "-x",
                  "80",          "-y",
                  "25",          WENDRIL_MENU_PATH};
  options.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                 "TMUX_TMPDIR=" + folder.path().string()};
  options.answer_queries = true;
  // tmux's server leaves the terminal's process group: it is ended by name, whatever the outcome.
  struct ServerEnd {
    const PtyOptions& options;
    ~ServerEnd() {
      run_command({WENDRIL_TMUX, "-L", "mouse", "kill-server"}, options.env,
                  std::chrono::seconds(5));
    }
  } server_end{options};
  PtyChild tmux(options);
  ASSERT_TRUE(shows(
      tmux, [](const VtermScreen& s) { return selected_item(s) == 0 && s.mouse_reporting() != 0; },
      "the menu in tmux, with the mouse asked of tmux's terminal"));
  constexpr int kClickColumn = kItemColumn + 6;
  ASSERT_TRUE(type(tmux, sgr_mouse(kLeftButton, kMenuTop + 3, kClickColumn) +
                             sgr_mouse(kLeftButton, kMenuTop + 3, kClickColumn, true)));
  ASSERT_TRUE(shows(
      tmux,
      [](const VtermScreen& s) { return row(s, 12).find("You chose: About") != std::string::npos; },
      "the pop-up for the item clicked"));
  ASSERT_TRUE(type(tmux, "x"));
  ASSERT_TRUE(type(tmux, "\x1b"));
  EXPECT_EQ(tmux.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_EQ(tmux.screen().mouse_reporting(), 0) << "mouse reports left on in tmux's terminal";
}

}  // namespace
}  // namespace wendril::test
