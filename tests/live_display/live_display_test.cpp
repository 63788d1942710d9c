// The display is live: what a program stores reaches the terminal within a frame whatever the
// program does next (sleeps, computes, stores on without pause), without a key read to show it,
// and without using the CPU while nothing changes. The programs are live_probe's, in an 80 x 25
// pseudo-terminal read by libvterm; each tells on descriptor 3 when it has stored.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live_probe_run.h"
#include "pty_child.h"
#include "pty_steps.h"

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far above a frame, so that a loaded machine or a sanitizer build does not fail the test; without
// a live display the pictures below do not come at all until the program ends.
constexpr milliseconds kShowPatience{1500};
// Nothing on descriptor 2: a sanitizer's report of a data race would be there.
::testing::AssertionResult said_nothing(const PtyChild& child) {
  if (child.errors().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program said:\n" << child.errors();
}

// The step that row 10 shows ("working: step N of M"), 0 before the first.
long step_shown(const VtermScreen& screen) {
  const std::string row = screen.row_text(10);
  const std::size_t at = row.find("step ");
  return at == std::string::npos ? 0 : std::atol(row.c_str() + at + 5);
}

TEST(LiveDisplay, EveryStepOfAProgressDisplayShowsWithinAFrameOfItsStore) {
  constexpr int kSteps = 20;
  PtyChild child(live_probe_options({"progress", std::to_string(kSteps), "100"}));
  for (int step = 1; step <= kSteps; ++step) {
    const std::optional<ProbeReport> stored = next_probe_report(child, kPatience);
    ASSERT_TRUE(stored) << "no report of step " << step;
    ASSERT_EQ(stored->value, step);
    const Clock::time_point reported = Clock::now();
    ASSERT_TRUE(child.pump_until([&] { return step_shown(child.screen()) >= step; }, kShowPatience))
        << "step " << step << " not shown within " << kShowPatience.count() << " ms:\n"
        << dump(child.screen());
    EXPECT_LT(Clock::now() - reported, kShowPatience);
  }
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
  EXPECT_TRUE(said_nothing(child));
}

TEST(LiveDisplay, APictureDrawnBeforeASleepShowsAndTheSleepUsesNoCpu) {
  PtyChild child(live_probe_options({"sleep"}));
  ASSERT_TRUE(next_probe_report(child, kPatience));
  ASSERT_TRUE(child.pump_until(
      [&] { return shown_row(child.screen(), 5).find("Drawn, then asleep") != std::string::npos; },
      kShowPatience))
      << dump(child.screen());
  ASSERT_TRUE(child.settle(kStepQuiet, kPatience));
  const std::optional<std::chrono::nanoseconds> before = child.cpu_time();
  child.pump_for(milliseconds(2000));
  const std::optional<std::chrono::nanoseconds> after = child.cpu_time();
  ASSERT_TRUE(before && after);
  // A thread that polled would use a good part of the two seconds; waking for nothing, a little.
  EXPECT_LT(*after - *before, milliseconds(50));
  const std::size_t written = child.bytes_read();
  child.pump_for(milliseconds(200));
  EXPECT_EQ(child.bytes_read(), written) << "bytes sent while nothing changed";
  child.signal(SIGTERM);
  EXPECT_EQ(child.wait_exit(kPatience).signal, SIGTERM);
  EXPECT_TRUE(said_nothing(child));
}

TEST(LiveDisplay, AMessageBeforeALongComputationShowsWhileItComputes) {
  PtyChild child(live_probe_options({"compute"}));
  ASSERT_TRUE(next_probe_report(child, kPatience));
  // Shown before the computation has ended: the second report comes only then.
  ASSERT_TRUE(child.pump_until(
      [&] { return shown_row(child.screen(), 5).find("Working...") != std::string::npos; },
      kShowPatience))
      << dump(child.screen());
  const std::optional<ProbeReport> done = next_probe_report(child, kPatience);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->value, 2);
  EXPECT_TRUE(shows_row(child, 6, "          Done"));
  child.signal(SIGTERM);
  child.wait_exit(kPatience);
  EXPECT_TRUE(said_nothing(child));
}

// Row 12 as the storm stores it: one digit in its own colour in every cell, although a picture
// may catch the row part old, part new. The colour is the one seen: a pen may draw a cell with
// reverse video over the two colours swapped, in one picture and not in the next.
::testing::AssertionResult storm_row_whole(const VtermScreen& screen) {
  for (int column = 0; column < 80; ++column) {
    const TerminalCell cell = resolve_reverse(screen.cell(12, column));
    if (cell.glyph == U' ') continue;  // before the first round
    if (cell.glyph < U'0' || cell.glyph > U'9') {
      return ::testing::AssertionFailure() << "column " << column << ": " << to_string(cell);
    }
    const int digit = static_cast<int>(cell.glyph - U'0');
    for (int other = 0; other < 80; ++other) {
      const TerminalCell same = resolve_reverse(screen.cell(12, other));
      if (same.glyph == cell.glyph && !(same.fg == cell.fg)) {
        return ::testing::AssertionFailure()
               << "digit " << digit << " in two colours: " << to_string(cell) << " and "
               << to_string(same);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(LiveDisplay, AProgramThatStoresWithoutPauseGetsAtMostAPictureAFrame) {
  constexpr int kSeconds = 10;
  PtyChild child(live_probe_options({"storm", std::to_string(kSeconds)}));
  const Clock::time_point start = Clock::now();
  int pictures_checked = 0;
  std::optional<ProbeReport> rounds;
  while (!rounds && Clock::now() - start < std::chrono::seconds(kSeconds) + kPatience) {
    child.pump_for(milliseconds(50));
    // Between pictures (the output ends with a picture's closing bracket) the row is whole.
    if (child.output().ends_with(kEndUpdate)) {
      ASSERT_TRUE(storm_row_whole(child.screen())) << dump(child.screen());
      ++pictures_checked;
    }
    rounds = next_probe_report(child, milliseconds(0));
  }
  ASSERT_TRUE(rounds) << "the storm did not end";
  ASSERT_GT(rounds->value, 0);
  const int pictures = occurrences(child.output(), kBeginUpdate);
  // Sixty frames a second, with room for the start and a slow clock tick; and the storm was seen.
  EXPECT_LE(pictures, kSeconds * 66 + 10);
  EXPECT_GE(pictures, kSeconds * 5) << "the storm was hardly shown while it lasted";
  EXPECT_GT(pictures_checked, 0);
  EXPECT_TRUE(shows_row(child, 20, "          Storm over"));
  EXPECT_TRUE(storm_row_whole(child.screen())) << dump(child.screen());
  child.signal(SIGTERM);
  child.wait_exit(kPatience);
  EXPECT_TRUE(said_nothing(child));
}

// beep() rings the terminal's bell once, and the picture stays as it was.
TEST(TerminalBell, BeepRingsTheBellOnce) {
  PtyChild child(live_probe_options({"bell"}));
  ASSERT_TRUE(next_probe_report(child, kPatience));
  ASSERT_TRUE(shows_row(child, 5, "          Ringing"));
  EXPECT_EQ(occurrences(child.output(), "\a"), 1);
  child.signal(SIGTERM);
  child.wait_exit(kPatience);
  EXPECT_TRUE(said_nothing(child));
}

}  // namespace
}  // namespace wendril::test
