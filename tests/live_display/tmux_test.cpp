// The progress display in tmux, read as a user sees it with capture-pane: every step shows while
// it is the latest, with no key read. The test starts its own tmux server on a private socket in a
// folder of its own, and ends only that server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pty_steps.h"
#include "run_command.h"
#include "temp_dir.h"

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

// Sends every tmux call to one server through tmux(), whose arguments and environment fix the
// socket and the configuration. start() must come before pane(), because it writes that
// configuration and creates the session that pane() captures. The test then polls pane() and
// gathers the step numbers it reads in a set, so a step seen in many captures counts once.
// started_ ties start() to TearDown(), which ends the server only if the session was made.
class ProgressInTmux : public ::testing::Test {
 protected:
  void TearDown() override {
    if (started_) tmux({"kill-server"});
  }

  CommandResult tmux(std::vector<std::string> args) {
    std::vector<std::string> argv = {WENDRIL_TMUX, "-L", "wendril-live", "-f",
                                     folder_.path().string() + "/tmux.conf"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv,
                       {"TMUX_TMPDIR=" + folder_.path().string(), "PATH=/usr/bin:/bin",
                        "LANG=C.UTF-8", "TERM=xterm-256color"},
                       kPatience);
  }

  void start(const std::string& command) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before tmux starts and reads it.
    std::ofstream(folder_.path() / "tmux.conf") << "set -g status off\n"
                                                   "set -g remain-on-exit on\n"
                                                   "set -g default-terminal tmux-256color\n";
    const CommandResult started =
        tmux({"new-session", "-d", "-s", "live", "-x", "80", "-y", "25", command});
    // A failure returns from here with started_ still false, so TearDown() sends no kill-server.
    ASSERT_EQ(started.status, 0) << started.output;
    started_ = true;
  }

  std::string pane() { return tmux({"capture-pane", "-p", "-t", "live"}).output; }

  TempDir folder_{"wendril-live-tmux"};
  bool started_ = false;
};

TEST_F(ProgressInTmux, ShowsEveryStepWithoutAKeyRead) {
  ASSERT_EQ(::access(WENDRIL_TMUX, X_OK), 0) << "tmux cannot be run (install tmux)";
  constexpr int kSteps = 6;
  constexpr int kPeriodMs = 400;
  start(std::string(WENDRIL_LIVE_PROBE) + " progress " + std::to_string(kSteps) + " " +
        std::to_string(kPeriodMs));
  std::set<int> seen;
  const auto every_step_seen = [&] {
    const std::string text = pane();
    const std::size_t at = text.find("working: step ");
    // 14 is the length of "working: step ", and atoi stops at the space after the number:
    // "working: step 3 of 6" adds 3.
    if (at != std::string::npos) seen.insert(std::atoi(text.c_str() + at + 14));
    return static_cast<int>(seen.size()) >= kSteps;
  };
  (void)eventually(every_step_seen, std::chrono::milliseconds(kSteps * kPeriodMs) + kPatience,
                   std::chrono::milliseconds(20));
  // The set is ordered, so a failure lists the steps seen in ascending order, beside the screen as
  // it is then.
  std::string steps;
  for (const int step : seen) steps += std::to_string(step) + " ";
  EXPECT_EQ(static_cast<int>(seen.size()), kSteps) << "steps seen: " << steps << "\n" << pane();
}

}  // namespace
}  // namespace wendril::test
