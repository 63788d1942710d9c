// Faults of the terminal around the demo: a terminal that stops reading, signals that cut into
// the demo's writes, a terminal that goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_screen.h"
#include "e2e_support.h"
#include "eventually.h"
#include "pty_child.h"

namespace wendril::test::e2e {
namespace {

using demo::Move;
using demo::View;
using std::chrono::milliseconds;

// A program that spins uses all of this; one asleep in the kernel, next to nothing.
constexpr milliseconds kStallWatch{500};
constexpr milliseconds kMostCpuWhileStalled{50};

// Makes the demo fill its terminal's output until it is blocked writing, without reading: a
// resize signal makes it draw the whole screen again (the size is the same, but the terminal's
// picture counts as unknown after one).
::testing::AssertionResult block_in_write(PtyChild& child) {
  bool blocked = false;
  const auto resized_until_blocked = [&] {
    if (!child.running()) return true;
    child.signal(SIGWINCH);
    for (int i = 0; i < 20 && !blocked; ++i) {
      blocked = child.blocked_in_write();
      if (!blocked) ::usleep(500);
    }
    return blocked;
  };
  (void)eventually(resized_until_blocked, kPatience, std::chrono::milliseconds(0));
  if (blocked) return ::testing::AssertionSuccess();
  if (!child.running()) {
    return ::testing::AssertionFailure()
           << "the demo has " << child.wait_exit(kPatience).describe();
  }
  return ::testing::AssertionFailure() << "the demo never blocked writing to its terminal";
}

// What the terminal holds for the demo to read, once the kernel has moved all it will from what
// was typed (it does so a little after the write).
int queued_input(const PtyChild& child) {
  int queued = child.unread_input();
  for (int unchanged = 0; unchanged < 10; ++unchanged) {
    ::usleep(1000);
    const int now = child.unread_input();
    if (now != queued) unchanged = 0;
    queued = now;
  }
  return queued;
}

// The demo has not ended (it ends only on a key it does not handle, and none was typed).
::testing::AssertionResult still_running(PtyChild& child) {
  if (child.running()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the demo has " << child.wait_exit(kPatience).describe();
}

// Reads from the terminal in small pieces until `done` holds: just enough for the demo to get on.
bool drain_until(PtyChild& child, const std::function<bool()>& done) {
  const auto drained = [&] {
    if (done()) return true;
    child.read_some(256);
    return false;
  };
  return eventually(drained, kPatience, std::chrono::milliseconds(0));
}

// The terminal stops reading while the user goes on typing and resize signals keep coming. The demo
// must wait without spinning, and when the terminal reads again show the picture that all those
// keys lead to. The keys come in one read but the demo cannot finish with them before it has to
// wait for its terminal: the cursor key cut at the end of that read must still be read whole, not
// taken for a lone Esc once the wait has outlasted the Esc timeout.
TEST(TerminalFaults, StalledReaderThenCatchUp) {
  PtyChild child(demo::demo_options());
  View view;
  ASSERT_TRUE(shows_main(child, view));

  ASSERT_TRUE(block_in_write(child));
  // A byte that is no key puts the keys out of step with the size of a read. The help page
  // shown and taken away again, over and over, keeps the demo at work on what it read.
  std::string keys = "\x80";
  for (int i = 0; i < 1000; ++i) {
    keys += demo::kKeyF1;
    keys += demo::kKeyUp;
  }
  for (int i = 0; i < 30; ++i) {
    demo::apply(view, Move::kRight);
    keys += demo::kKeyRight;
  }
  ASSERT_TRUE(child.write(keys, false, kPatience)) << "typing while the terminal does not read";
  const int typed = queued_input(child);
  // Let the demo write just enough to read the keys, then make it redraw while it works on them.
  ASSERT_TRUE(drain_until(child, [&] { return child.unread_input() < typed || !child.running(); }));
  ASSERT_TRUE(still_running(child)) << "while it worked on the keys";
  for (int i = 0; i < 50 && !child.blocked_in_write(); ++i) {
    child.signal(SIGWINCH);
    ::usleep(200);
  }
  ASSERT_TRUE(block_in_write(child));

  const auto cpu_before = child.cpu_time();
  ::usleep(static_cast<useconds_t>(kStallWatch.count() * 1000));
  const auto cpu_after = child.cpu_time();
  ASSERT_TRUE(cpu_before && cpu_after);
  EXPECT_LT(*cpu_after - *cpu_before, kMostCpuWhileStalled)
      << "the demo spins while it cannot write";
  EXPECT_TRUE(child.blocked_in_write());

  EXPECT_TRUE(shows_main(child, view)) << "after the terminal reads again";
  ASSERT_TRUE(still_running(child)) << "after the terminal read again";
  EXPECT_TRUE(ends_with_esc(child));
}

// Signals arrive all the time while the demo draws a long run of moves: each one cuts into
// whatever system call the demo is in (its writes among them), and the resize and continue
// signals each ask for a full repaint on top. The picture must come out right all the same.
TEST(TerminalFaults, SignalsCuttingIntoTheWrites) {
  PtyChild child(demo::demo_options());
  View view;
  ASSERT_TRUE(shows_main(child, view));
  for (int round = 0; round < 20; ++round) {
    std::string keys;
    for (int i = 0; i < 30; ++i) {
      for (const Move move : round % 2 == 0 ? std::array{Move::kDown, Move::kRight}
                                            : std::array{Move::kUp, Move::kLeft}) {
        demo::apply(view, move);
        keys += demo::key_of(move);
      }
    }
    ASSERT_TRUE(type(child, keys));
    for (int i = 0; i < 20; ++i) {
      child.signal(i % 4 == 0 ? SIGCONT : SIGWINCH);
      child.pump_for(milliseconds(1));
    }
  }
  EXPECT_TRUE(shows_main(child, view));
  EXPECT_TRUE(ends_with_esc(child));
}

// The demo under a small stack limit (ulimit -s 192): its pictures come out right, and a fault
// then still gives the terminal back, the fault handler having a stack of its own.
TEST(TerminalFaults, ASmallStack) {
  PtyOptions options = demo::demo_options();
  options.stack_limit = 192 * 1024;
  PtyChild child(options);
  View view;
  ASSERT_TRUE(shows_main(child, view)) << "the first picture";
  ASSERT_TRUE(type(child, demo::kKeyDown));
  demo::apply(view, Move::kDown);
  ASSERT_TRUE(shows_main(child, view));
  child.signal(SIGSEGV);
  const ExitStatus status = child.wait_exit(kPatience);
  ASSERT_FALSE(status.timed_out);
  EXPECT_FALSE(status.exited && status.code == 0) << status;
  EXPECT_TRUE(same_modes(child.modes(), child.initial_modes()));
  // The user's screen is back (a sanitizer's report of the fault may follow on it).
  const std::string& out = child.output();
  const std::size_t left = out.rfind("\x1b[?7h\x1b[?25h\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049h", left), std::string::npos);
}

// A process's /proc stat line; empty when it has ended since /proc was listed (any process of
// the machine may: reading its stat then fails with ESRCH, which a stream would throw).
std::string read_stat(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char chunk[512];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return n < 0 ? std::string() : text;
}

// Processes whose session is `session`: what a program started in its own terminal leaves
// behind.
std::vector<pid_t> processes_in_session(pid_t session) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_stat(entry.path() / "stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    long parent = 0, group = 0, sid = 0;
    fields >> state >> parent >> group >> sid;
    if (sid == session) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// What the demo is doing when its terminal goes: the keys that got it there, and what shows then.
enum class Showing : std::uint8_t { kMain, kHelp, kBounce };

struct HangupCase {
  const char* name;
  std::string_view keys;
  Showing showing;
};

void PrintTo(const HangupCase& c, std::ostream* out) { *out << c.name; }

bool shows(const VtermScreen& screen, Showing showing) {
  switch (showing) {
    case Showing::kMain:
      return demo::check_main(screen, View{}).empty();
    case Showing::kHelp:
      return shows_help(screen);
    case Showing::kBounce:
      return demo::status_text(screen) == demo::kBouncing;
  }
  return false;
}

class ClosedTerminal : public ::testing::TestWithParam<HangupCase> {};

// The terminal window is closed under the demo: it ends within a second with status 1, and
// nothing of it is left running.
TEST_P(ClosedTerminal, EndsTheDemoWithinASecond) {
  PtyChild child(demo::demo_options());
  ASSERT_TRUE(shows_main(child, View{}));
  ASSERT_TRUE(type(child, GetParam().keys));
  ASSERT_TRUE(
      child.pump_until([&] { return shows(child.screen(), GetParam().showing); }, kPatience))
      << dump(child.screen());
  const pid_t session = child.pid();
  child.close_master();
  const ExitStatus status = child.wait_exit(milliseconds(1000));
  EXPECT_TRUE(status.exited && status.code == 1) << "the demo " << status.describe();
  EXPECT_EQ(processes_in_session(session), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Doing, ClosedTerminal,
                         ::testing::Values(HangupCase{"WaitingForAKey", "", Showing::kMain},
                                           HangupCase{"ShowingHelp", demo::kKeyF1, Showing::kHelp},
                                           HangupCase{"Bouncing", demo::kKeyEnter,
                                                      Showing::kBounce}),
                         [](const ::testing::TestParamInfo<HangupCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace wendril::test::e2e
