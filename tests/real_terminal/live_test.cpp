// A progress display in a real xterm: every step shows while it is the latest, with no key read,
// read back from the emulator's own screen dump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "real_terminal.h"

namespace wendril::test::x11 {
namespace {

using Clock = std::chrono::steady_clock;

class LiveDisplay : public RealTerminalTest {};

TEST_F(LiveDisplay, AProgressDisplayShowsEveryStepInXterm) {
  constexpr int kSteps = 5;
  constexpr int kPeriodMs = 600;
  TerminalOptions options;
  options.program = WENDRIL_LIVE_PROBE;
  options.args = {"progress", std::to_string(kSteps), std::to_string(kPeriodMs)};
  options.term = default_term(Emulator::kXterm);
  const auto window = open(Emulator::kXterm, options);
  std::set<int> seen;
  std::string last;
  const auto every_step_seen = [&] {
    last = window->dump().row_text(10);
    const std::size_t at = last.find("working: step ");
    if (at != std::string::npos) seen.insert(std::atoi(last.c_str() + at + 14));
    return static_cast<int>(seen.size()) >= kSteps || !window->running();
  };
  (void)eventually(every_step_seen, std::chrono::milliseconds(kSteps * kPeriodMs) + kPatience,
                   std::chrono::milliseconds(20));
  std::string steps;
  for (const int step : seen) steps += std::to_string(step) + " ";
  EXPECT_EQ(static_cast<int>(seen.size()), kSteps)
      << "steps seen: " << steps << "; row 10: " << last;
}

}  // namespace
}  // namespace wendril::test::x11
