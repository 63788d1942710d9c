// The demo in tmux, driven as a person would drive it there: keys sent with send-keys, the screen
// read with capture-pane. The test starts its own tmux server on a private socket in a folder of
// its own, and ends only that server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_screen.h"
#include "e2e_support.h"
#include "eventually.h"
#include "picture_check.h"
#include "run_command.h"
#include "vterm_screen.h"

namespace wendril::test::e2e {
namespace {

using demo::Move;
using demo::View;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTmux = WENDRIL_TMUX;
constexpr std::string_view kSession = "wendril-e2e";

// Runs a program with `env` as its whole environment and returns what it printed; a command
// that hangs is killed at the deadline.
CommandResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return run_command(argv, env, kPatience);
}

struct Pane {
  VtermScreen screen;
  // Cells of each row that the capture told: tmux leaves out the blanks at the end of a row,
  // and with them what colours they are.
  std::array<int, terminal::kRows> width{};
};

// Empty when the pane shows the main screen `view`; the blanks that end a row count for their
// glyph alone, the other blanks for their glyph and background.
std::string compare_pane(const Pane& pane, const View& view) {
  const terminal::Picture picture = demo::main_picture(view);
  const terminal::TerminalFeatures features = demo::xterm_features();
  std::string report;
  int differences = 0;
  for (int row = 0; row < terminal::kRows; ++row) {
    for (int column = 0; column < terminal::kColumns; ++column) {
      const TerminalCell want =
          expected_cell(picture.mode, features.colour, picture.at(row, column));
      TerminalCell got = resolve_reverse(pane.screen.cell(row, column));
      // tmux keeps only the background of blanks made by erasing (the foreground of a blank
      // never shows, unless underlined).
      const bool untold = column >= pane.width[static_cast<std::size_t>(row)];
      if (!untold && want.glyph == U' ' && got.glyph == U' ' && !want.underline) got.fg = want.fg;
      if (untold ? want.glyph == U' ' && got == TerminalCell{} : want == got) continue;
      if (++differences <= 5) {
        report += "cell (" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                  to_string(got) + ", wanted " + to_string(want) + "\n";
      }
    }
  }
  return report.empty() ? report : report + dump(pane.screen);
}

// How many cells a captured row tells: its characters, without the SGR sequences between them
// (every glyph the demo shows is one cell wide).
int cells_in(std::string_view row) {
  int cells = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto b = static_cast<unsigned char>(row[i]);
    if (b == 0x1B) {
      while (i + 1 < row.size() && !(row[i + 1] >= 0x40 && row[i + 1] <= 0x7E && row[i + 1] != '['))
        ++i;
      ++i;
    } else if ((b & 0xC0) != 0x80) {
      ++cells;
    }
  }
  return cells;
}

class DemoInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(std::string(kTmux).c_str(), X_OK), 0)
        << "tmux cannot be run (install the tmux package): " << kTmux;
    char folder[] = "/tmp/wendril-tmux-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    socket_ = "wendril-e2e-" + std::to_string(::getpid());
    std::ofstream(folder_ + "/tmux.conf") << "set -g status off\n"
                                             "set -g remain-on-exit on\n"
                                             "set -g default-terminal tmux-256color\n";
    const CommandResult started =
        tmux({"new-session", "-d", "-s", std::string(kSession), "-x", "80", "-y", "25", "-c",
              demo::demo_folder(),
              // tmux does not always report a dead pane's status, so the shell writes it down.
              "'" + demo::demo_program() + "'; echo $? > '" + status_file() + "'" + after_demo()});
    ASSERT_EQ(started.status, 0) << started.output;
    server_started_ = true;
  }

  std::string status_file() const { return folder_ + "/status"; }
  // What the pane's shell runs once the demo has ended.
  virtual std::string after_demo() const { return ""; }

  // The server and the pane's processes are the server's children, not the test's: they are
  // ended here whatever the test's outcome (the pane's process group, where the demo runs, with
  // SIGKILL after the server has gone), and waited for until they have gone.
  void TearDown() override {
    if (server_started_) {
      const pid_t pane = parse_pid(pane_format("#{pane_pid}"));
      const pid_t server = parse_pid(pane_format("#{pid}"));
      tmux({"kill-server"});
      EXPECT_TRUE(server <= 0 || wait_until_gone(server, kPatience)) << "the tmux server";
      EXPECT_TRUE(pane <= 0 || end_process_group(pane, kPatience)) << "the pane's processes";
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  static pid_t parse_pid(const std::string& text) {
    return text.empty() || text.find_first_not_of("0123456789") != std::string::npos
               ? -1
               : static_cast<pid_t>(std::stol(text));
  }

  CommandResult tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {std::string(kTmux), "-L", socket_, "-f",
                                     folder_ + "/tmux.conf"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, {"TMUX_TMPDIR=" + folder_, "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                      "TERM=xterm-256color"});
  }

  void send(const std::string& key) {
    const CommandResult sent = tmux({"send-keys", "-t", std::string(kSession), key});
    ASSERT_EQ(sent.status, 0) << sent.output;
  }

  // The pane as capture-pane gives it (text with its attributes), shown on a terminal of the
  // pane's size to read it cell by cell.
  void capture(Pane& pane) {
    const CommandResult captured =
        tmux({"capture-pane", "-p", "-e", "-N", "-t", std::string(kSession)});
    pane.screen.feed("\x1b[?25l");
    std::string_view text = captured.output;
    for (int row = 0; row < terminal::kRows && !text.empty(); ++row) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      pane.screen.feed(text.substr(0, end));
      pane.width[static_cast<std::size_t>(row)] = cells_in(text.substr(0, end));
      text.remove_prefix(std::min(end + 1, text.size()));
      if (row + 1 < terminal::kRows) pane.screen.feed("\r\n");
    }
  }

  // Waits until the pane shows what `check` accepts; the last capture's rows otherwise.
  template <typename Check>
  ::testing::AssertionResult pane_shows(Check check) {
    std::string last;
    const auto shown = [&] {
      Pane pane;
      capture(pane);
      last = check(pane);
      return last.empty();
    };
    if (eventually(shown, kPatience, std::chrono::milliseconds(20))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << last;
  }

  ::testing::AssertionResult pane_shows_main(const View& view) {
    return pane_shows([&](const Pane& pane) { return compare_pane(pane, view); });
  }

  std::string pane_format(const std::string& format) {
    std::string out = tmux({"display-message", "-p", "-t", std::string(kSession), format}).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::string folder_;
  std::string socket_;
  bool server_started_ = false;
};

TEST_F(DemoInTmux, SmokeRun) {
  View view;
  ASSERT_TRUE(pane_shows_main(view)) << "the start picture";
  EXPECT_EQ(pane_format("#{cursor_flag}"), "0") << "the cursor is hidden";

  send("Up");
  send("Left");
  demo::apply(view, Move::kUp);
  demo::apply(view, Move::kLeft);
  ASSERT_TRUE(pane_shows_main(view));

  send("F1");
  ASSERT_TRUE(pane_shows([](const Pane& pane) {
    return shows_help(pane.screen) ? std::string() : "no help page\n" + dump(pane.screen);
  }));
  send("q");
  ASSERT_TRUE(pane_shows_main(view)) << "back from the help page";

  send("F2");
  view.status = demo::kBiosUpdating;
  ASSERT_TRUE(pane_shows_main(view));
  send("F2");
  view.status = demo::kDirectUpdating;
  ASSERT_TRUE(pane_shows_main(view));

  send("Enter");
  ASSERT_TRUE(pane_shows([](const Pane& pane) {
    return demo::status_text(pane.screen) == demo::kBouncing ? std::string() : dump(pane.screen);
  }));
  send("q");
  ASSERT_TRUE(pane_shows([](const Pane& pane) -> std::string {
    const auto box = demo::find_box(pane.screen);
    if (!box) return "no box\n" + dump(pane.screen);
    return compare_pane(pane, View{box->first, box->second, std::string(demo::kWelcome)});
  })) << "the bounce stopped and the status line came back";

  send("Escape");
  ASSERT_TRUE(pane_shows([&](const Pane&) {
    std::string status;
    std::ifstream(status_file()) >> status;
    return status == "0" ? std::string() : "exit status so far: '" + status + "'";
  }));
}

// After the demo an interactive shell reads the terminal, as when the demo is run from one.
class DemoInTmuxThenShell : public DemoInTmux {
 protected:
  std::string after_demo() const override { return "; exec /bin/sh -i"; }
};

// A paste of many lines into the demo: its first character ends the demo (any other key does),
// and none of the rest may reach the shell that reads the terminal next. Each line would leave a
// file behind if the shell ran it.
TEST_F(DemoInTmuxThenShell, APasteEndsTheDemoAndNoneOfItRunsInTheShell) {
  ASSERT_TRUE(pane_shows_main(View{}));
  const std::string leaked = folder_ + "/leaked";
  std::string text;
  for (int line = 0; line < 1500; ++line) text += "touch " + leaked + std::to_string(line) + "\n";
  const std::string paste_file = folder_ + "/paste";
  std::ofstream(paste_file) << text;
  ASSERT_EQ(tmux({"load-buffer", "-b", "paste", paste_file}).status, 0);
  ASSERT_EQ(tmux({"paste-buffer", "-b", "paste", "-t", std::string(kSession)}).status, 0);
  ASSERT_TRUE(pane_shows([&](const Pane&) {
    std::string status;
    std::ifstream(status_file()) >> status;
    return status == "0" ? std::string() : "exit status so far: '" + status + "'";
  }));
  // The shell has started and had time to run whatever reached it; a line typed now does run.
  const std::string typed = folder_ + "/typed";
  send("touch " + typed);
  send("Enter");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(typed); }, kPatience,
                         std::chrono::milliseconds(20)))
      << "the shell after the demo runs nothing";
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind("leaked", 0) == 0) ++ran;
  }
  EXPECT_EQ(ran, 0) << "pasted lines the shell ran";
}

// The box walked into every edge: tmux differs from libvterm in how it takes the shifts the
// presenter sends (the cursor after line insertion and deletion, a pending wrap kept through line
// feeds, repeats of ASCII alone), and every picture must still be right there.
TEST_F(DemoInTmux, EveryPictureOfAWalkIsRight) {
  View view;
  ASSERT_TRUE(pane_shows_main(view)) << "the start picture";
  int step = 0;
  for (const auto& [move, times] : demo::kEdgeWalk) {
    for (int i = 0; i < times; ++i, ++step) {
      send(std::string(demo::key_name(move)));
      demo::apply(view, move);
      ASSERT_TRUE(pane_shows_main(view)) << "after key " << step;
    }
  }
}

}  // namespace
}  // namespace wendril::test::e2e
