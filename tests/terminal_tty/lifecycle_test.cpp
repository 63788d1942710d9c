// The terminal taken and given back: refusals at start, every way out of the program, stop and
// continue, and a terminal that hangs up. The modes are compared flag for flag with those the
// terminal had before the program ran.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "picture_check.h"
#include "probe_picture.h"
#include "pty_child.h"

namespace wendril::test {
namespace {

// The end of what gives the terminal back: autowrap on, the cursor shown, the user's screen back.
constexpr std::string_view kLeaveTail = "\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view kEnterAlternate = "\x1b[?1049h";

bool raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct RefusalCase {
  const char* name;
  void (*setup)(ChildOptions&);
  const char* names;  // what the message must name
};

TEST(TerminalLifecycle, RefusesWhatItCannotDriveWithOneLineAndStatus1) {
  const RefusalCase cases[] = {
      {"stdin not a terminal", [](ChildOptions& o) { o.stdin_not_tty = true; }, "standard input"},
      {"stdout not a terminal", [](ChildOptions& o) { o.stdout_not_tty = true; },
       "standard output"},
      {"TERM dumb",
       [](ChildOptions& o) {
         o.set_env = {{"TERM", "dumb"}};
       },
       "TERM"},
      {"TERM unset", [](ChildOptions& o) { o.set_env.clear(), o.unset_env.push_back("TERM"); },
       "TERM"},
      {"TERM empty",
       [](ChildOptions& o) {
         o.set_env = {{"TERM", ""}};
       },
       "TERM"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options;
    options.args = {"wait", "return"};
    c.setup(options);
    PtyChild child(options);
    const std::optional<int> status = child.wait_end();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe_status(*status), "exit 1");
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
  const char* way;   // the probe's way after a key, when `signal` is 0
  int signal;        // sent while the program waits for a key
  const char* ends;  // describe_status of its end
};

// Every way out gives the terminal back as it was. The probe waits for a key in raw mode, so the
// modes have been changed when the way out is taken.
TEST(TerminalLifecycle, EveryWayOutRestoresTheTerminal) {
  const WayOut ways[] = {
      {"return from main", "return", 0, "exit 0"},
      {"std::exit", "exit", 0, "exit 3"},
      {"uncaught exception", "throw", 0, "signal Aborted"},
      {"abort", "abort", 0, "signal Aborted"},
      {"SIGINT", "return", SIGINT, "signal Interrupt"},
      {"SIGTERM", "return", SIGTERM, "signal Terminated"},
      {"SIGHUP", "return", SIGHUP, "exit 1"},
      {"SIGQUIT", "return", SIGQUIT, "signal Quit"},
      {"SIGSEGV", "return", SIGSEGV, "signal Segmentation fault"},
      {"SIGBUS", "return", SIGBUS, "signal Bus error"},
      {"SIGFPE", "return", SIGFPE, "signal Floating point exception"},
      {"SIGILL", "return", SIGILL, "signal Illegal instruction"},
      {"SIGABRT", "return", SIGABRT, "signal Aborted"},
  };
  for (const WayOut& w : ways) {
    SCOPED_TRACE(w.name);
    ChildOptions options;
    options.args = {"wait", w.way};
    PtyChild child(options);
    ASSERT_TRUE(child.ready());
    EXPECT_TRUE(raw(child.modes()));
    EXPECT_NE(child.output().find(kEnterAlternate), std::string::npos);
    if (w.signal != 0) {
      child.send_signal(w.signal);
    } else {
      child.send("k");
    }
    const std::optional<int> status = child.wait_end();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe_status(*status), w.ends);
    EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
    EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
  }
}

// The terminate handler gives the terminal back first, so the report of the exception is shown on
// the user's screen and not lost with the alternate one.
TEST(TerminalLifecycle, UncaughtExceptionIsReportedAfterTheRestore) {
  ChildOptions options;
  options.args = {"wait", "throw"};
  PtyChild child(options);
  ASSERT_TRUE(child.ready());
  child.send("k");
  ASSERT_TRUE(child.wait_end().has_value());
  EXPECT_NE(child.errors().find("the probe throws"), std::string::npos) << child.errors();
}

TEST(TerminalLifecycle, StopGivesTheTerminalBackAndContinueRepaints) {
  ChildOptions options;
  options.args = {"wait", "return"};
  options.job_control = true;
  PtyChild child(options);
  ASSERT_TRUE(child.ready());
  const terminal::Picture picture = probe_picture();
  terminal::TerminalFeatures features;
  features.cursor_shape = true;
  ASSERT_TRUE(child.pump_until([&] {
    return compare_screen(child.screen(), picture, features).empty();
  })) << compare_screen(child.screen(), picture, features);

  child.send_signal(SIGTSTP);
  std::optional<int> status = child.next_status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(describe_status(*status), "stopped by Stopped");
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  child.pump_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
  EXPECT_FALSE(compare_screen(child.screen(), picture, features).empty());

  child.send_signal(SIGCONT);
  status = child.next_status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(describe_status(*status), "continued");
  EXPECT_TRUE(child.pump_until([&] {
    return compare_screen(child.screen(), picture, features).empty();
  })) << compare_screen(child.screen(), picture, features);
  EXPECT_TRUE(raw(child.modes()));

  child.send("k");
  status = child.wait_end();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(describe_status(*status), "exit 0");
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
}

// The terminal goes away while the program waits for a key: it ends with status 1, through the end
// of input under nohup (no SIGHUP comes), and through SIGHUP's handler otherwise.
TEST(TerminalLifecycle, HangupWhileWaitingEndsItPromptly) {
  const std::pair<bool, const char*> cases[] = {{true, "exit 1"}, {false, "exit 1"}};
  for (const auto& [ignored, ends] : cases) {
    SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP default");
    ChildOptions options;
    options.args = {"keys", "1"};
    options.ignore_hangup = ignored;
    PtyChild child(options);
    ASSERT_TRUE(child.ready());
    child.pump_for(std::chrono::milliseconds(20));
    child.hang_up();
    const std::optional<int> status = child.wait_end(std::chrono::milliseconds(2000));
    ASSERT_TRUE(status.has_value()) << "still running after the hangup";
    EXPECT_EQ(describe_status(*status), ends);
  }
}

// Ctrl-C read through DOS character input runs the break handling: the program ends with 130 and
// the terminal is given back. Through the BIOS it is an ordinary key (keys_test).
TEST(TerminalLifecycle, CtrlCThroughDosEndsWith130) {
  ChildOptions options;
  options.args = {"dos"};
  PtyChild child(options);
  ASSERT_TRUE(child.ready());
  child.send("a");
  EXPECT_EQ(child.next_report(), "61");
  child.send("\x1bOP");  // F1: an extended key, 0 and then its scan code
  EXPECT_EQ(child.next_report(), "00");
  EXPECT_EQ(child.next_report(), "3B");
  child.send("\x03");
  const std::optional<int> status = child.wait_end();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(describe_status(*status), "exit 130");
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  EXPECT_TRUE(ends_with(child.output(), kLeaveTail));
}

}  // namespace
}  // namespace wendril::test
