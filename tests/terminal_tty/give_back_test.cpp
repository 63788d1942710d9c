// What the terminal is given back with: nothing typed left for the next reader, the modes the
// session changed put back as the terminal said they were, and after a stop, the size it has now.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "picture_check.h"
#include "probe_child.h"
#include "probe_picture.h"
#include "pty_child.h"
#include "wendril/terminal/controls.h"

namespace wendril::test {
namespace {

// A paste of many lines: what a shell would run, line by line, if it were left unread.
std::string paste(std::size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line)
    text += "echo pasted line " + std::to_string(line) + "\r";
  return text;
}

// The program ends at the first key of a paste, or by a signal while the paste waits unread: what
// it has not read is thrown away, not left for the shell.
TEST(TerminalGiveBack, WhatWasTypedAndNotReadIsThrownAway) {
  struct Way {
    const char* name;
    std::vector<std::string> args;
    int signal;  // sent once the paste is in
  };
  const Way ways[] = {
      {"return", {"wait", "return"}, 0}, {"std::exit", {"wait", "exit"}, 0},
      {"abort", {"wait", "abort"}, 0},   {"SIGTERM", {"sleep"}, SIGTERM},
      {"SIGHUP", {"sleep"}, SIGHUP},     {"SIGUSR1", {"sleep"}, SIGUSR1},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    PtyChild child(probe_options(w.args));
    ASSERT_TRUE(ready(child));
    ASSERT_TRUE(child.write(paste(12000)));
    if (w.signal != 0) child.signal(w.signal);
    ASSERT_FALSE(child.wait_exit(kPatience).timed_out);
    EXPECT_EQ(child.unread_input(), 0);
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  }
}

// A paste far larger than the terminal's input queue (and than a few reads of it) is still being
// written, as fast as the queue takes it, when the program ends at its first key: the rest of it,
// arriving piece after piece with no pause, is thrown away as well, and none is left for the next
// reader.
TEST(TerminalGiveBack, APasteStillBeingWrittenIsThrownAwayToItsEnd) {
  PtyChild child(probe_options({"wait", "return"}));
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write(paste(200'000), true, std::chrono::seconds(5)))
      << "the paste stopped being taken: the rest of it was left in the terminal";
  ASSERT_FALSE(child.wait_exit(kPatience).timed_out);
  EXPECT_EQ(child.unread_input(), 0);
}

// The program is done with the screen for now (endwin): the terminal is given back as it was
// found, with nothing typed left over; the next key read takes it again and repaints in full. A
// program run meanwhile (a shell-out) may leave the terminal raw (stty raw -echo): the end gives
// back the modes found at the program's start all the same, not the shell-out's.
TEST(TerminalGiveBack, ForAWhileThenTakenAgain) {
  for (const bool left_raw : {false, true}) {
    SCOPED_TRACE(left_raw ? "a shell-out left it raw" : "as it was given back");
    PtyChild child(probe_options({"giveback"}));
    ASSERT_TRUE(ready(child));
    ASSERT_TRUE(child.write("k"));
    EXPECT_EQ(child.next_report(kPatience), "256B");
    ASSERT_EQ(child.next_report(kPatience), "given");
    child.pump_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
    EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
    EXPECT_EQ(child.unread_input(), 0);
    if (left_raw) {
      termios modes = child.modes();
      ::cfmakeraw(&modes);
      child.set_modes(modes);
    }

    ASSERT_TRUE(child.write("m"));
    child.signal(SIGUSR2);
    EXPECT_EQ(child.next_report(kPatience), "326D");
    EXPECT_TRUE(raw(child.modes()) || !child.running());
    terminal::TerminalFeatures features = probe_features();
    const terminal::Picture picture = probe_picture();
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    // Taken again, the terminal showed the picture whole before the program ended.
    VtermScreen again;
    const std::string& out = child.output();
    const std::size_t taken = out.find("\x1b[?1049h", out.find(kLeaveTail));
    const std::size_t left =
        out.rfind(std::string("\x1b(B") + std::string(terminal::controls::kResetPen));
    ASSERT_NE(taken, std::string::npos);
    ASSERT_GT(left, taken);
    again.feed(out.substr(taken, left - taken));
    EXPECT_EQ(compare_screen(again, picture, features), "");
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  }
}

// Where the terminal brackets pastes, bracketed paste is on while the program runs: pasted text
// still arrives as typed keys, and a slow paste (16 KB at 50 KB/s, as over a slow link) still
// arriving when the program ends at its first key is thrown away to its end marker, none of it
// left for the shell. A terminal that does not bracket keeps today's bounds.
TEST(TerminalGiveBack, ASlowBracketedPasteIsThrownAwayToItsEnd) {
  {
    PtyOptions options = probe_options({"keys", "3"});
    options.answers->bracketed_paste = 2;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    ASSERT_TRUE(child.write("\x1b[200~ab\x1b[201~c"));
    EXPECT_EQ(child.next_report(kPatience), "1E61");
    EXPECT_EQ(child.next_report(kPatience), "3062");
    EXPECT_EQ(child.next_report(kPatience), "2E63");
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  }
  PtyOptions options = probe_options({"wait", "return"});
  options.answers->bracketed_paste = 2;
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write_paced("\x1b[200~" + paste(16'000) + "\x1b[201~", 50'000));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_EQ(child.unread_input(), 0);
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
}

// What the session changes, it puts back as it was: bracketed paste, on while the program runs
// where the terminal reported it off, off again on leaving; left alone where it was on or not
// reported. The cursor's shape is put back only once one was set: as the terminal reported it
// (DECRQSS), or its default where it reported none.
TEST(TerminalGiveBack, ModesArePutBackAsTheTerminalHadThem) {
  constexpr std::string_view kPasteOn = "\x1b[?2004h";
  constexpr std::string_view kPasteOff = "\x1b[?2004l";
  struct Case {
    const char* name;
    int bracketed_paste;  // DECRPM answer; -1 none
    int cursor_style;     // DECRQSS answer; -1 none
    bool cursor_shown;
    bool paste_changed;
    std::string_view shape_back;  // the DECSCUSR leaving sends; empty: none
  };
  const Case cases[] = {
      {"paste was on, steady block", 1, 2, true, false, "\x1b[2 q"},
      {"paste always on", 3, -1, false, false, ""},
      {"paste was off, no style reported", 2, -1, true, true, "\x1b[0 q"},
      {"no answer, blinking underline", -1, 3, true, false, "\x1b[3 q"},
      {"cursor hidden all along", 2, 2, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options =
        probe_options(c.cursor_shown ? std::vector<std::string>{"wait", "return"}
                                     : std::vector<std::string>{"wait", "return", "--hidden"});
    options.answers->bracketed_paste = c.bracketed_paste;
    options.answers->cursor_style = c.cursor_style;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    EXPECT_EQ(child.output().find(kPasteOn) != std::string::npos, c.paste_changed);
    ASSERT_TRUE(child.write("k"));
    ASSERT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    const std::string& out = child.output();
    // What leaving wrote: everything after the last picture, which ends with the leave string.
    const std::size_t leave = out.rfind(terminal::controls::kResetPen);
    ASSERT_NE(leave, std::string::npos);
    const std::string_view leaving = std::string_view(out).substr(leave);
    EXPECT_EQ(leaving.find(kPasteOff) != std::string_view::npos, c.paste_changed) << leaving;
    EXPECT_EQ(leaving.find(kPasteOn), std::string_view::npos) << leaving;
    const std::size_t shape_at = leaving.find(" q");
    if (c.shape_back.empty()) {
      EXPECT_EQ(shape_at, std::string_view::npos) << leaving;
    } else {
      EXPECT_NE(leaving.find(c.shape_back), std::string_view::npos) << leaving;
    }
    EXPECT_TRUE(ends_with(out, kLeaveTail));
  }
}

// A terminal asked how it has a mode answers with its setting at that moment, so the modes the
// session will change are asked about before it changes them: libvterm, with bracketed paste off,
// has it on while the program runs and off again after it; with it on as a shell leaves it, on
// all along.
TEST(TerminalGiveBack, ModesAreAskedAboutBeforeTheyAreChanged) {
  constexpr std::string_view kAskPaste = "\x1b[?2004$p";
  const auto paste_setting = [&](PtyChild& child) {
    child.screen().take_output();
    child.screen().feed(kAskPaste);
    return child.screen().take_output();
  };
  for (const bool on_before : {false, true}) {
    SCOPED_TRACE(on_before ? "on before" : "off before");
    PtyOptions options = probe_options({"wait", "return"});
    options.answers.reset();
    options.answer_queries = true;
    if (on_before) options.terminal_setup = "\x1b[?2004h";
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    // Asked once the picture is whole, so that the question lands inside none of the output.
    ASSERT_TRUE(child.pump_until(
        [&] { return compare_screen(child.screen(), probe_picture(), probe_features()).empty(); },
        kPatience));
    EXPECT_EQ(paste_setting(child), "\x1b[?2004;1$y");
    ASSERT_TRUE(child.write("k"));
    ASSERT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    EXPECT_EQ(paste_setting(child), on_before ? "\x1b[?2004;1$y" : "\x1b[?2004;2$y");
  }
}

// Mouse and focus reports and the modes that move where drawing lands, left on by a program that
// crashed, are off while the program runs; in libvterm too, which reads only the first mode of a
// sequence that sets or resets several.
TEST(TerminalGiveBack, ModesAnotherProgramLeftOnAreOffWhileRunning) {
  const auto setting = [](PtyChild& child, const std::string& mode) {
    child.screen().take_output();
    child.screen().feed("\x1b[" + mode + "$p");
    return child.screen().take_output();
  };
  PtyOptions options = probe_options({"wait", "return"});
  options.answers.reset();
  options.answer_queries = true;
  options.terminal_setup =
      "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?1004h\x1b[4h\x1b[?69h\x1b[3;40s\x1b[2;9r\x1b[?6h";
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  // Insert mode (which libvterm does not report) and the region: the picture is whole. Only then
  // is the terminal asked, so that no question lands inside the program's output.
  ASSERT_TRUE(child.pump_until(
      [&] { return compare_screen(child.screen(), probe_picture(), probe_features()).empty(); },
      kPatience))
      << compare_screen(child.screen(), probe_picture(), probe_features());
  for (const char* mode : {"?1000", "?1002", "?1006", "?1004", "?6", "?69"}) {
    EXPECT_EQ(setting(child, mode), std::string("\x1b[") + mode + ";2$y") << mode;
  }
  ASSERT_TRUE(child.write("k"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
}

// The terminal is resized while the program is stopped: the shell has the terminal then and is
// the one told. Brought back, the program shows what fits the size the terminal has now.
TEST(TerminalGiveBack, AResizeWhileStoppedIsSeenOnContinue) {
  const terminal::Picture picture = probe_picture();
  terminal::TerminalFeatures features = probe_features();
  struct Case {
    const char* name;
    int rows_before, columns_before, rows_after, columns_after;
  };
  const Case cases[] = {
      {"shrunk below 80 x 25", 25, 80, 20, 60},
      {"grown to 80 x 25", 20, 60, 25, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    options.job_control = true;
    options.shell_takes_terminal = true;
    options.rows = c.rows_before;
    options.columns = c.columns_before;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    child.pump_for(std::chrono::milliseconds(20));
    child.signal(SIGTSTP);
    const std::optional<int> stopped = child.next_job_status(kPatience);
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
    child.resize(c.rows_after, c.columns_after);
    child.pump_for(std::chrono::milliseconds(20));
    child.resume_job();
    const std::optional<int> continued = child.next_job_status(kPatience);
    ASSERT_TRUE(continued && WIFCONTINUED(*continued));
    const std::string notice = "This one is " + std::to_string(c.columns_after) + " x " +
                               std::to_string(c.rows_after) + ".";
    const bool fits = c.rows_after >= terminal::kRows && c.columns_after >= terminal::kColumns;
    const auto shows = [&] {
      if (fits) return compare_screen(child.screen(), picture, features).empty();
      for (int row = 0; row < child.screen().rows(); ++row) {
        if (child.screen().row_text(row).find(notice) != std::string::npos) return true;
      }
      return false;
    };
    EXPECT_TRUE(child.pump_until(shows, kPatience) &&
                child.settle(std::chrono::milliseconds(30), kPatience) && shows());
    // At the notice keys are thrown away and Ctrl-C ends the program.
    ASSERT_TRUE(child.write(fits ? "k" : "\x03"));
    EXPECT_EQ(child.wait_exit(kPatience),
              fits ? ExitStatus::exited_with(0) : ExitStatus::killed_by(SIGINT));
  }
}

}  // namespace
}  // namespace wendril::test
