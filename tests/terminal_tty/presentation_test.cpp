// What the terminal shows: the picture as the environment asks for it, the notice on a terminal too
// small, what the start-up answers switch on, and one picture for a burst of type-ahead.
#include <signal.h>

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

// Waits until a row of the terminal holds `text`.
bool shows_text(PtyChild& child, std::string_view text) {
  return child.pump_until(
      [&] {
        for (int row = 0; row < child.screen().rows(); ++row) {
          if (child.screen().row_text(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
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
// goes on meanwhile, and the picture comes back whole when the terminal is large enough. Keys typed
// at the notice would act on a picture nobody sees: they are thrown away, those the program reads
// while the notice stands and those still unread when the picture comes back alike.
TEST(TerminalPresentation, SmallTerminalGetsANoticeUntilItGrows) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the probe reads keys all along, or polls at the notice
  };
  const Case cases[] = {{"keys read at the notice", {"keys", "1"}},
                        {"keys waiting unread", {"poll"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child(probe_options(c.args));
    ASSERT_TRUE(ready(child));
    const terminal::Picture picture = probe_picture();
    terminal::TerminalFeatures features = probe_features();
    ASSERT_TRUE(shows(child, picture, features));

    child.resize(20, 60);
    const auto notice_shown = [&] {
      std::string all;
      for (int row = 0; row < 20; ++row) all += child.screen().row_text(row) + "\n";
      return all.find("80 x 25") != std::string::npos && all.find("60 x 20") != std::string::npos &&
             all.find("Ctrl-C ends the program") != std::string::npos;
    };
    EXPECT_TRUE(child.pump_until(notice_shown, kPatience));
    ASSERT_TRUE(child.write("a\x1b[A\x1b"));
    EXPECT_EQ(child.next_report(200ms), std::nullopt) << "a key typed at the notice";

    child.resize(30, 100);
    EXPECT_TRUE(shows(child, picture, features))
        << compare_screen(child.screen(), picture, features);
    // Beyond the picture nothing is left of the notice.
    for (int row = 0; row < 30; ++row) {
      EXPECT_EQ(child.screen().row_text(row).find("x 25"), std::string::npos) << "row " << row;
    }
    ASSERT_TRUE(child.write("b"));
    EXPECT_EQ(child.next_report(kPatience), "3062") << "the first key typed at the picture";
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  }
}

// Ctrl-C at the notice ends the program, whether it reads keys or not, with the terminal given
// back as it was found; the shell sees it ended by SIGINT (status 130), as by the PC's break.
TEST(TerminalPresentation, CtrlCAtTheNoticeEndsTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool kitty;  // under the kitty flags Ctrl-C is a sequence: they are popped at the notice
  };
  const Case cases[] = {{"reading keys", {"keys", "1"}, false},
                        {"reading none", {"sleep"}, false},
                        {"kitty keyboard", {"keys", "1"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options(c.args);
    options.rows = 20;
    options.columns = 60;
    options.answers->kitty = c.kitty;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    ASSERT_TRUE(shows_text(child, "Ctrl-C ends the program"));
    if (c.kitty) {
      const std::string& out = child.output();
      EXPECT_GT(out.rfind("\x1b[<u"), out.find("\x1b[>1u")) << "popped for the notice";
    }
    ASSERT_TRUE(child.write("x\x03"));
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::killed_by(SIGINT));
    EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
    EXPECT_EQ(child.unread_input(), 0);
    EXPECT_EQ(child.errors(), "");
  }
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
  EXPECT_TRUE(shows_text(child, "60 x 20"));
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
  EXPECT_TRUE(shows_text(child, "80 x 24"));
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
      {"no answer at all", {.device_attributes = false}, false, false},
      {"DA1 only", {}, false, false},
      {"2026 reset (known)", {.synchronized_update = 2}, true, false},
      {"2026 not recognised", {.synchronized_update = 0}, false, false},
      {"2026 permanently reset", {.synchronized_update = 4}, false, false},
      {"kitty", {.kitty = true}, false, true},
      {"position of the REP test", {.position_column = 2}, false, false},
      {"answers too late",
       {.kitty = true, .synchronized_update = 2, .position_column = 3, .delay = 400ms},
       false,
       false},
      // Answers cut in two, their rest after the wait at the start: what comes of them then is
      // thrown away, not read as typed keys.
      {"DA1 cut after its first parameter",
       {.synchronized_update = 2, .cut_after = "\x1b[?62", .rest_delay = 300ms},
       true,
       false},
      {"a mode report cut after its ;",
       {.bracketed_paste = 2, .cut_after = "\x1b[?2004;", .rest_delay = 300ms},
       false,
       false},
      {"the cursor's style cut",
       {.cursor_style = 2, .cut_after = "\x1bP1$r", .rest_delay = 300ms},
       false,
       false},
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
    child.pump_for(c.answers.delay + c.answers.rest_delay + 100ms);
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

// The start-up test of REP writes a glyph; it is gone again before anything else is written, so
// nothing of it shows until the first picture, however long that takes. The cursor's style is
// asked (a DCS string) only of terminals that take DECSCUSR: the Linux console parses no DCS and
// would print it.
TEST(TerminalPresentation, NothingOfTheStartUpTestStaysVisible) {
  struct Case {
    const char* name;
    std::string term;
    int column;  // where the position report puts the cursor after the REP test
    bool style_asked;
  };
  const Case cases[] = {{"repeats", "xterm-256color", 3, true},
                        {"does not repeat", "tmux-256color", 2, true},
                        {"the Linux console", "linux", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    options.env = probe_environment({"TERM=" + c.term});
    options.answers->position_column = c.column;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    const std::string& out = child.output();
    const std::size_t queries_end = out.find("\x1b[c");
    ASSERT_NE(queries_end, std::string::npos);
    VtermScreen before_picture;
    before_picture.feed(std::string_view(out).substr(0, queries_end + 3));
    EXPECT_EQ(before_picture.row_text(0).find_first_not_of(' '), std::string::npos)
        << before_picture.row_text(0);
    EXPECT_EQ(out.find("\x1bP$q q") != std::string::npos, c.style_asked);
    ASSERT_TRUE(child.write("k"));
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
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
