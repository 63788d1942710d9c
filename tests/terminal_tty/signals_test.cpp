// Signals and stacks the program does not expect: every signal whose default ends the process
// gives the terminal back first and then ends it as that signal would, signals that were ignored or
// handled at start stay as they were, and a fault on an exhausted stack (or on a thread with a
// small one) still gives the terminal back.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_check.h"
#include "probe_child.h"
#include "probe_picture.h"
#include "pty_child.h"

namespace wendril::test {
namespace {

// The terminal as it was found: the modes flag for flag, and the leave string last.
::testing::AssertionResult given_back(const PtyChild& child) {
  if (!same_modes(child.modes(), child.initial_modes())) {
    return ::testing::AssertionFailure() << "the terminal's modes were not put back";
  }
  if (!ends_with(child.output(), kLeaveTail)) {
    return ::testing::AssertionFailure() << "the output does not end leaving the screen";
  }
  return ::testing::AssertionSuccess();
}

struct SignalCase {
  std::string name;
  int signal;
  bool fault = false;  // one of the faults, whose handler the program may keep for a crash
};

// Those the session used to leave the terminal raw for, and the real-time range at both ends.
std::vector<SignalCase> ending_signals() {
  return {
      {"SIGPIPE", SIGPIPE},       {"SIGALRM", SIGALRM},   {"SIGUSR1", SIGUSR1},
      {"SIGUSR2", SIGUSR2},       {"SIGXCPU", SIGXCPU},   {"SIGXFSZ", SIGXFSZ},
      {"SIGVTALRM", SIGVTALRM},   {"SIGPROF", SIGPROF},   {"SIGSYS", SIGSYS, true},
      {"SIGTRAP", SIGTRAP, true}, {"SIGPWR", SIGPWR},     {"SIGSTKFLT", SIGSTKFLT},
      {"SIGIO", SIGIO},           {"SIGRTMIN", SIGRTMIN}, {"SIGRTMIN+3", SIGRTMIN + 3},
      {"SIGRTMAX", SIGRTMAX},
  };
}

TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackThenEndsAsItWould) {
  for (const SignalCase& c : ending_signals()) {
    SCOPED_TRACE(c.name);
    PtyChild child(probe_options({"wait", "return"}));
    ASSERT_TRUE(ready(child));
    ASSERT_TRUE(raw(child.modes()));
    child.signal(c.signal);
    const ExitStatus status = child.wait_exit(kPatience);
    ASSERT_FALSE(status.timed_out);
    EXPECT_EQ(status, ended_by(c.signal));
    EXPECT_TRUE(given_back(child));
  }
}

// A signal the program's caller ignored, or the program handles, before the terminal is taken
// stays so: the program lives through it, still holding the terminal, and ends when it means to.
// A fault the program handles is the exception: the terminal is given back before its handler
// runs, as that handler is most likely to end the program.
TEST(TerminalSignals, IgnoredOrHandledAtStartStayAsTheyWere) {
  for (const SignalCase& c : ending_signals()) {
    for (const bool handled : {false, true}) {
      SCOPED_TRACE(c.name + (handled ? " handled" : " ignored"));
      const std::string number = std::to_string(c.signal);
      PtyChild child(
          probe_options({"wait", "return", (handled ? "--handle=" : "--ignore=") + number}));
      ASSERT_TRUE(ready(child));
      child.signal(c.signal);
      if (handled) {
        EXPECT_EQ(child.next_report(kPatience), "caught " + number);
      }
      child.pump_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(child.running());
      if (handled && c.fault) {
        EXPECT_TRUE(given_back(child));
        continue;
      }
      EXPECT_TRUE(raw(child.modes()));
      ASSERT_TRUE(child.write("k"));
      const ExitStatus status = child.wait_exit(kPatience);
      EXPECT_EQ(status, ExitStatus::exited_with(0));
      EXPECT_TRUE(given_back(child));
    }
  }
}

// The stack runs out: the fault handler runs on a stack of its own, so the terminal is given back
// before the process ends by the fault.
TEST(TerminalSignals, AFaultOnAnExhaustedStackGivesTheTerminalBack) {
  PtyOptions options = probe_options({"overflow"});
  options.stack_limit = 192 * 1024;
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write("k"));
  const ExitStatus status = child.wait_exit(kPatience);
  ASSERT_FALSE(status.timed_out);
  EXPECT_EQ(status, ended_by(SIGSEGV));
  EXPECT_TRUE(given_back(child));
}

// The whole terminal host, pictures and keys, on a thread with a 64 KiB stack.
TEST(TerminalSignals, ThePictureIsPresentedFromAThreadWithASmallStack) {
  PtyChild child(probe_options({"wait", "return", "--thread"}));
  ASSERT_TRUE(ready(child));
  terminal::TerminalFeatures features = probe_features();
  const terminal::Picture picture = probe_picture();
  EXPECT_TRUE(child.pump_until(
      [&] { return compare_screen(child.screen(), picture, features).empty(); }, kPatience))
      << compare_screen(child.screen(), picture, features);
  ASSERT_TRUE(child.write("k"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_TRUE(given_back(child));
}

}  // namespace
}  // namespace wendril::test
