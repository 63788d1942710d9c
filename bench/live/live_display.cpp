// live_display: how live the display is, measured with the live probe in a pseudo-terminal that
// libvterm reads. Prints the delay from a store to its picture's bytes leaving for the terminal
// (median and 99th percentile over stores made at random moments), the CPU that a program which
// has drawn and sleeps uses, and the pictures a second that a program storing without pause gets.
//
//   live_display [--stores N] [--idle-seconds S] [--storm-seconds S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live_probe_run.h"
#include "pty_child.h"
#include "pty_steps.h"

namespace {

using namespace wendril::test;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

long long now_us() {
  return std::chrono::duration_cast<microseconds>(Clock::now().time_since_epoch()).count();
}

long counter_shown(const VtermScreen& screen) { return std::atol(screen.row_text(3).c_str()); }

int measure_delay(int stores) {
  PtyChild child(live_probe_options({"random", std::to_string(stores)}));
  std::vector<double> delays_ms;
  for (int i = 0; i < stores; ++i) {
    const std::optional<ProbeReport> stored = next_probe_report(child, kPatience);
    if (!stored) {
      std::fprintf(stderr, "live_display: no report of store %d\n", i + 1);
      return 1;
    }
    if (!child.pump_until([&] { return counter_shown(child.screen()) >= stored->value; },
                          kPatience)) {
      std::fprintf(stderr, "live_display: store %ld never shown\n", stored->value);
      return 1;
    }
    // A picture that came before this line was read counts from when it was read: never less
    // than the true delay by more than the report's own travel.
    delays_ms.push_back(double(std::max(0LL, now_us() - stored->at_us)) / 1000.0);
  }
  child.wait_exit(kPatience);
  std::sort(delays_ms.begin(), delays_ms.end());
  const auto at = [&](double q) {
    return delays_ms[std::size_t(q * double(delays_ms.size() - 1))];
  };
  std::printf(
      "store to terminal: median %.1f ms, 99th percentile %.1f ms over %d stores "
      "(target: within a frame, 16 ms)\n",
      at(0.5), at(0.99), stores);
  return 0;
}

int measure_idle(int seconds) {
  PtyChild child(live_probe_options({"sleep"}));
  if (!next_probe_report(child, kPatience) || !child.settle(kStepQuiet, kPatience)) {
    std::fprintf(stderr, "live_display: the sleeping program did not draw\n");
    return 1;
  }
  const std::optional<std::chrono::nanoseconds> before = child.cpu_time();
  const std::size_t bytes = child.bytes_read();
  child.pump_for(std::chrono::seconds(seconds));
  const std::optional<std::chrono::nanoseconds> after = child.cpu_time();
  if (!before || !after) return 1;
  std::printf("idle: %.2f ms of CPU and %zu bytes in %d s of a drawn program asleep (target: 0)\n",
              double((*after - *before).count()) / 1e6, child.bytes_read() - bytes, seconds);
  return 0;
}

int measure_storm(int seconds) {
  PtyChild child(live_probe_options({"storm", std::to_string(seconds)}));
  const Clock::time_point start = Clock::now();
  std::optional<ProbeReport> rounds;
  while (!rounds && Clock::now() - start < std::chrono::seconds(seconds) + kPatience) {
    child.pump_for(milliseconds(20));
    const std::optional<ProbeReport> line = next_probe_report(child, milliseconds(0));
    if (line && line->label == "rounds") rounds = line;
  }
  if (!rounds) return 1;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const int pictures = occurrences(child.output(), kBeginUpdate);
  std::printf(
      "storing without pause: %.1f pictures a second over %.1f s (%ld rounds of stores; target: at "
      "most one a 16 ms frame, 62.5)\n",
      pictures / elapsed, elapsed, rounds->value);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int stores = 1000;
  int idle_seconds = 60;
  int storm_seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--stores") == 0) stores = value;
    if (std::strcmp(argv[i], "--idle-seconds") == 0) idle_seconds = value;
    if (std::strcmp(argv[i], "--storm-seconds") == 0) storm_seconds = value;
  }
  if (measure_delay(stores) != 0) return 1;
  if (measure_storm(storm_seconds) != 0) return 1;
  return measure_idle(idle_seconds);
}
