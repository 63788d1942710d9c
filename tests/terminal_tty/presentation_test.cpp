// What the terminal shows: the picture as the environment asks for it, the notice on a terminal too
// small, what the start-up answers switch on, and one picture for a burst of type-ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "picture_check.h"
#include "probe_child.h"
#include "probe_picture.h"
#include "pty_child.h"
#include "pty_steps.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

bool shows(PtyChild& child, const terminal::Picture& picture,
           const terminal::TerminalFeatures& features) {
  return child.pump_until([&] { return compare_screen(child.screen(), picture, features).empty(); },
                          kPatience);
}

terminal::Picture monochrome(terminal::Picture picture) {
  picture.mode = terminal::kModeMonochrome;
  picture.cursor_start = 11;
  picture.cursor_end = 12;
  return picture;
}

struct LookCase {
  const char* name;
  std::vector<std::string> env;
  bool monochrome;
  terminal::ColourDepth depth;
  bool cursor_shape;
};

// The environment decides the display mode and how colours go out; either way the terminal shows
// the probe's display cell for cell, the bottom-right cell included.
TEST(TerminalPresentation, ShowsTheDisplayAsTheEnvironmentAsks) {
  const LookCase cases[] = {
      {"colour", {"TERM=xterm-256color"}, false, terminal::ColourDepth::kPalette256, true},
      {"sixteen colours", {"TERM=xterm"}, false, terminal::ColourDepth::kAnsi16, true},
      {"sixteen colours asked for",
       {"TERM=xterm-256color", "WENDRIL_COLOURS=16"},
       false,
       terminal::ColourDepth::kAnsi16,
       true},
      {"24-bit colour",
       {"TERM=xterm-256color", "COLORTERM=truecolor"},
       false,
       terminal::ColourDepth::kTrueColour,
       true},
      {"NO_COLOR",
       {"TERM=xterm-256color", "NO_COLOR=1"},
       true,
       terminal::ColourDepth::kAnsi16,
       true},
      {"empty NO_COLOR",
       {"TERM=xterm-256color", "NO_COLOR="},
       false,
       terminal::ColourDepth::kPalette256,
       true},
      {"monochrome terminal", {"TERM=vt100"}, true, terminal::ColourDepth::kAnsi16, false},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    options.env = probe_environment(c.env);
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    const terminal::Picture picture = c.monochrome ? monochrome(probe_picture()) : probe_picture();
    terminal::TerminalFeatures features = probe_features();
    features.colour = c.depth;
    features.cursor_shape = c.cursor_shape;
    EXPECT_TRUE(shows(child, picture, features))
        << compare_screen(child.screen(), picture, features);
    EXPECT_EQ(child.screen().cursor_shape_changes() > 0, c.cursor_shape);
    ASSERT_TRUE(child.write("k"));
    EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
  }
}

// Smaller than 80 x 25 the picture would be cut, so a notice says what is needed; the program
// goes on meanwhile, and the picture comes back whole when the terminal is large enough.
TEST(TerminalPresentation, SmallTerminalGetsANoticeUntilItGrows) {
  PtyChild child(probe_options({"keys", "2"}));
  ASSERT_TRUE(ready(child));
  const terminal::Picture picture = probe_picture();
  terminal::TerminalFeatures features = probe_features();
  ASSERT_TRUE(shows(child, picture, features));

  child.resize(20, 60);
  const auto notice_shown = [&] {
    std::string all;
    for (int row = 0; row < 20; ++row) all += child.screen().row_text(row) + "\n";
    return all.find("80 x 25") != std::string::npos && all.find("60 x 20") != std::string::npos;
  };
  EXPECT_TRUE(child.pump_until(notice_shown, kPatience));
  ASSERT_TRUE(child.write("a"));
  EXPECT_EQ(child.next_report(kPatience), "1E61");

  child.resize(30, 100);
  EXPECT_TRUE(shows(child, picture, features)) << compare_screen(child.screen(), picture, features);
  // Beyond the picture nothing is left of the notice.
  for (int row = 0; row < 30; ++row) {
    EXPECT_EQ(child.screen().row_text(row).find("x 25"), std::string::npos) << "row " << row;
  }
  ASSERT_TRUE(child.write("b"));
  EXPECT_EQ(child.next_report(kPatience), "3062");
  EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
}

// A program that only polls the keyboard, its display unchanged, is not shown its display again,
// but reading the terminal repaints it after a resize all the same.
TEST(TerminalPresentation, PollingProgramIsRepaintedAfterAResize) {
  PtyChild child(probe_options({"poll"}));
  ASSERT_TRUE(ready(child));
  const terminal::Picture picture = probe_picture();
  terminal::TerminalFeatures features = probe_features();
  ASSERT_TRUE(shows(child, picture, features));

  child.resize(20, 60);
  EXPECT_TRUE(child.pump_until(
      [&] {
        for (int row = 0; row < 20; ++row) {
          if (child.screen().row_text(row).find("60 x 20") != std::string::npos) return true;
        }
        return false;
      },
      kPatience));
  child.resize(30, 100);
  EXPECT_TRUE(shows(child, picture, features)) << compare_screen(child.screen(), picture, features);
  ASSERT_TRUE(child.write("a"));
  EXPECT_EQ(child.next_report(kPatience), "1E61");
  EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
}

TEST(TerminalPresentation, StartingSmallShowsTheNoticeFirst) {
  PtyOptions options = probe_options({"keys", "1"});
  options.rows = 24;
  options.columns = 80;
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  EXPECT_TRUE(child.pump_until(
      [&] {
        for (int row = 0; row < 24; ++row) {
          if (child.screen().row_text(row).find("80 x 24") != std::string::npos) return true;
        }
        return false;
      },
      kPatience));
  child.resize(25, 80);
  terminal::TerminalFeatures features = probe_features();
  EXPECT_TRUE(shows(child, probe_picture(), features));
}

struct AnswerCase {
  const char* name;
  Answers answers;
  bool synchronized;
  bool kitty;
};

// Synchronized-update brackets and the kitty keyboard flags are used only where the terminal said
// it has them, and the kitty flags are popped before the alternate screen is left. No answer,
// the position report included (CSI 1 ; 3 R, also what xterm sends for Alt-F3), reaches the
// program as a key.
TEST(TerminalPresentation, StartAnswersDecideWhatIsUsed) {
  const AnswerCase cases[] = {
      {"no answer at all", {false, -1, 0, false, 0ms}, false, false},
      {"DA1 only", {false, -1, 0, true, 0ms}, false, false},
      {"2026 reset (known)", {false, 2, 0, true, 0ms}, true, false},
      {"2026 not recognised", {false, 0, 0, true, 0ms}, false, false},
      {"2026 permanently reset", {false, 4, 0, true, 0ms}, false, false},
      {"kitty", {true, -1, 0, true, 0ms}, false, true},
      {"position of the REP test", {false, -1, 2, true, 0ms}, false, false},
      {"answers too late", {true, 2, 3, true, 400ms}, false, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"keys", "1"});
    options.answers = c.answers;
    const auto start = std::chrono::steady_clock::now();
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    // A terminal that answers nothing costs the query timeout at start, not a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Late answers arrive as input; they must make no key either.
    child.pump_for(c.answers.delay + 100ms);
    ASSERT_TRUE(child.write("a"));
    EXPECT_EQ(child.next_report(kPatience), "1E61");
    ASSERT_FALSE(child.wait_exit(kPatience).timed_out);
    const std::string& out = child.output();
    EXPECT_EQ(out.find("\x1b[?2026h") != std::string::npos, c.synchronized);
    // The modes the presenter may leave set are reset on the way out, before the user's screen
    // comes back.
    const std::size_t reset = out.rfind(terminal::kPresenterModesReset);
    ASSERT_NE(reset, std::string::npos);
    EXPECT_LT(reset, out.rfind("\x1b[?1049l"));
    const std::size_t push = out.find("\x1b[>1u");
    EXPECT_EQ(push != std::string::npos, c.kitty);
    if (c.kitty && push != std::string::npos) {
      EXPECT_LT(out.find("\x1b[?1049h"), push);
      const std::size_t pop = out.rfind("\x1b[<u");
      ASSERT_NE(pop, std::string::npos);
      EXPECT_GT(out.rfind("\x1b[?1049l"), pop);
    }
  }
}

// Keys already waiting let the picture wait one frame, so forty typed-ahead keys cost a picture or
// two, not forty; and before the program waits again the terminal shows the display as it is.
TEST(TerminalPresentation, BurstOfTypeAheadCostsFewerPicturesThanKeys) {
  PtyOptions options = probe_options({"burst"});
  options.answers->synchronized_update = 2;  // so that each picture is bracketed and counted
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  child.pump_for(20ms);
  const std::string burst = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // no q, which ends
  const std::size_t before = child.output().size();
  ASSERT_TRUE(child.write(burst));
  const auto all_shown = [&] {
    return child.screen().row_text(1).substr(0, burst.size()) == burst;
  };
  EXPECT_TRUE(child.pump_until(all_shown, kPatience)) << child.screen().row_text(1);
  child.pump_for(50ms);
  const int pictures = occurrences(std::string_view(child.output()).substr(before), "\x1b[?2026h");
  EXPECT_GE(pictures, 1);
  EXPECT_LT(pictures, static_cast<int>(burst.size() / 4))
      << pictures << " pictures for " << burst.size() << " keys";
  ASSERT_TRUE(child.write("q"));
  EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
}

}  // namespace
}  // namespace wendril::test
