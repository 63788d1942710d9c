// The terminal taken and given back: refusals at start, every way out of the program, stop and
// continue, and a terminal that hangs up. The modes are compared flag for flag with those the
// terminal had before the program ran.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "picture_check.h"
#include "probe_child.h"
#include "probe_picture.h"
#include "pty_child.h"

namespace wendril::test {
namespace {

constexpr std::string_view kEnterAlternate = "\x1b[?1049h";

struct RefusalCase {
  const char* name;
  void (*setup)(PtyOptions&);
  const char* names;  // what the message must name
};

TEST(TerminalLifecycle, RefusesWhatItCannotDriveWithOneLineAndStatus1) {
  const RefusalCase cases[] = {
      {"stdin not a terminal", [](PtyOptions& o) { o.stdin_not_tty = true; }, "standard input"},
      {"stdout not a terminal", [](PtyOptions& o) { o.stdout_not_tty = true; }, "standard output"},
      {"TERM dumb", [](PtyOptions& o) { o.env = probe_environment({"TERM=dumb"}); }, "TERM"},
      {"TERM vt52", [](PtyOptions& o) { o.env = probe_environment({"TERM=vt52"}); }, "VT52"},
      {"a VT52 variant", [](PtyOptions& o) { o.env = probe_environment({"TERM=vt52-basic"}); },
       "VT52"},
      {"TERM unset", [](PtyOptions& o) { o.env = probe_environment({}); }, "TERM"},
      {"TERM empty", [](PtyOptions& o) { o.env = probe_environment({"TERM="}); }, "TERM"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    c.setup(options);
    PtyChild child(options);
    const ExitStatus status = child.wait_exit(kPatience);
    ASSERT_FALSE(status.timed_out);
    EXPECT_EQ(status, ExitStatus::exited_with(1));
    const std::string& message = child.errors();
    EXPECT_EQ(message.rfind("wendril: ", 0), 0U) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_NE(message.find(c.names), std::string::npos) << message;
    EXPECT_EQ(child.output(), "") << "the terminal was written to";
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  }
}

struct WayOut {
  const char* name;
  const char* way;  // the probe's way after a key, when `signal` is 0
  int signal;       // sent while the program waits for a key
  ExitStatus ends;
};

// Every way out gives the terminal back as it was. The probe waits for a key in raw mode, so the
// modes have been changed when the way out is taken.
TEST(TerminalLifecycle, EveryWayOutRestoresTheTerminal) {
  const WayOut ways[] = {
      {"return from main", "return", 0, ExitStatus::exited_with(0)},
      {"std::exit", "exit", 0, ExitStatus::exited_with(3)},
      {"uncaught exception", "throw", 0, ExitStatus::killed_by(SIGABRT)},
      {"abort", "abort", 0, ExitStatus::killed_by(SIGABRT)},
      {"SIGINT", "return", SIGINT, ExitStatus::killed_by(SIGINT)},
      {"SIGTERM", "return", SIGTERM, ExitStatus::killed_by(SIGTERM)},
      {"SIGHUP", "return", SIGHUP, ExitStatus::exited_with(1)},
      {"SIGQUIT", "return", SIGQUIT, ExitStatus::killed_by(SIGQUIT)},
      {"SIGSEGV", "return", SIGSEGV, ended_by(SIGSEGV)},
      {"SIGBUS", "return", SIGBUS, ended_by(SIGBUS)},
      {"SIGFPE", "return", SIGFPE, ended_by(SIGFPE)},
      {"SIGILL", "return", SIGILL, ended_by(SIGILL)},
      {"SIGABRT", "return", SIGABRT, ended_by(SIGABRT)},
  };
  for (const WayOut& w : ways) {
    SCOPED_TRACE(w.name);
    PtyChild child(probe_options({"wait", w.way}));
    ASSERT_TRUE(ready(child));
    EXPECT_TRUE(raw(child.modes()));
    EXPECT_NE(child.output().find(kEnterAlternate), std::string::npos);
    if (w.signal != 0) {
      child.signal(w.signal);
    } else {
      ASSERT_TRUE(child.write("k"));
    }
    const ExitStatus status = child.wait_exit(kPatience);
    ASSERT_FALSE(status.timed_out);
    EXPECT_EQ(status, w.ends);
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
    EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
  }
}

// The terminate handler gives the terminal back first, so the report of the exception is shown on
// the user's screen and not lost with the alternate one.
TEST(TerminalLifecycle, UncaughtExceptionIsReportedAfterTheRestore) {
  PtyChild child(probe_options({"wait", "throw"}));
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write("k"));
  ASSERT_FALSE(child.wait_exit(kPatience).timed_out);
  EXPECT_NE(child.errors().find("the probe throws"), std::string::npos) << child.errors();
}

TEST(TerminalLifecycle, StopGivesTheTerminalBackAndContinueRepaints) {
  PtyOptions options = probe_options({"wait", "return"});
  options.job_control = true;
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  const terminal::Picture picture = probe_picture();
  terminal::TerminalFeatures features = probe_features();
  const auto shows_picture = [&] {
    return compare_screen(child.screen(), picture, features).empty();
  };
  ASSERT_TRUE(child.pump_until(shows_picture, kPatience))
      << compare_screen(child.screen(), picture, features);

  child.signal(SIGTSTP);
  std::optional<int> status = child.next_job_status(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSTOPPED(*status) && WSTOPSIG(*status) == SIGTSTP) << *status;
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  child.pump_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
  EXPECT_FALSE(compare_screen(child.screen(), picture, features).empty());

  child.signal(SIGCONT);
  status = child.next_job_status(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFCONTINUED(*status)) << *status;
  EXPECT_TRUE(child.pump_until(shows_picture, kPatience))
      << compare_screen(child.screen(), picture, features);
  EXPECT_TRUE(raw(child.modes()));

  ASSERT_TRUE(child.write("k"));
  const ExitStatus end = child.wait_exit(kPatience);
  ASSERT_FALSE(end.timed_out);
  EXPECT_EQ(end, ExitStatus::exited_with(0));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
}

// A continue sent while the stop's restore is under way (it waits for the input to go quiet) comes
// after the stop, so it is the last word: the program goes on and is not left stopped.
TEST(TerminalLifecycle, AContinueSentJustAfterAStopWins) {
  for (const int delay_ms : {1, 5, 10}) {
    SCOPED_TRACE(std::to_string(delay_ms) + " ms");
    PtyOptions options = probe_options({"wait", "return"});
    options.job_control = true;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    child.signal(SIGTSTP);
    ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
    child.signal(SIGCONT);
    child.pump_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(child.write("k"));
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0)) << "left stopped";
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  }
}

// The terminal goes away while the program waits for a key: it ends with status 1, through the end
// of input under nohup (no SIGHUP comes), and through SIGHUP's handler otherwise. A terminal that
// hangs up wakes the read before the hangup's signals come, and a job that is not the session
// leader (whom alone the kernel signals) gets them later still, as tmux sends SIGHUP and SIGCONT to
// a pane's process group once it has closed the pane: the program waits for them before it exits,
// so that a late SIGCONT cannot cancel the stop with which an exit-time check (LeakSanitizer's
// tracer) holds it, which would leave that check spinning for ever; nor does the late SIGHUP end
// it.
TEST(TerminalLifecycle, HangupWhileWaitingEndsItPromptly) {
  struct Case {
    const char* name;
    bool ignore_hangup;
    bool job;  // the test sends the hangup's signals itself, late
  };
  const Case cases[] = {{"SIGHUP ignored", true, false},
                        {"SIGHUP default", false, false},
                        {"a job, the signals late", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"keys", "1"});
    options.ignore_hangup = c.ignore_hangup;
    options.job_control = c.job;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    child.pump_for(std::chrono::milliseconds(20));
    child.close_master();
    if (c.job) {
      ::usleep(100'000);
      EXPECT_TRUE(child.running()) << "it exited before the hangup's signals came";
      child.signal(SIGHUP);
      child.signal(SIGCONT);
    }
    const ExitStatus status = child.wait_exit(std::chrono::milliseconds(2000));
    ASSERT_FALSE(status.timed_out) << "still running after the hangup";
    EXPECT_EQ(status, ExitStatus::exited_with(1));
  }
}

// Ctrl-C read through DOS character input runs the break handling: the program ends with 130 and
// the terminal is given back. Through the BIOS it is an ordinary key (keys_test).
TEST(TerminalLifecycle, CtrlCThroughDosEndsWith130) {
  PtyChild child(probe_options({"dos"}));
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write("a"));
  EXPECT_EQ(child.next_report(kPatience), "61");
  ASSERT_TRUE(child.write("\x1bOP"));  // F1: an extended key, 0 and then its scan code
  EXPECT_EQ(child.next_report(kPatience), "00");
  EXPECT_EQ(child.next_report(kPatience), "3B");
  ASSERT_TRUE(child.write("\x03"));
  const ExitStatus status = child.wait_exit(kPatience);
  ASSERT_FALSE(status.timed_out);
  EXPECT_EQ(status, ExitStatus::exited_with(130));
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
}

}  // namespace
}  // namespace wendril::test
