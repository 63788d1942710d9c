// 200,000 pop-ups opened and closed the way a program shows a message over its screen: newwin,
// save_under, a box and a line of text, wrefresh; then the background put back and both windows
// released with delwin. Memory must stay flat: the figures are the resident memory after the first
// 1,000 pop-ups and after all of them, and the peak, read from /proc/self/status.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace {

using namespace wendril;

constexpr int kPopups = 200000;
constexpr int kEarly = 1000;

// A field of /proc/self/status in KiB (VmRSS now, VmHWM the peak), 0 where there is none.
double status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kib = 0;
  while (status >> name) {
    if (name == field + ":") {
      status >> kib;
      return kib;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

void show_popup(int n) {
  // Pop-ups of changing sizes and places, as messages of different lengths would be.
  const auto rows = static_cast<std::int16_t>(3 + n % 5);
  const auto cols = static_cast<std::int16_t>(20 + n % 30);
  const auto y = static_cast<std::int16_t>(n % (25 - rows));
  const auto x = static_cast<std::int16_t>(n % (80 - cols));
  Window* popup = newwin(rows, cols, y, x);
  Window* save = save_under(popup, nullptr);
  popup->attrs = attr(YELLOW, BLUE);
  werase(popup);
  box(popup, 0xB3 | attr(WHITE, BLUE), 0xC4 | attr(WHITE, BLUE));
  mvwaddstr(popup, 1, 2, "Saved.");
  wrefresh(popup);
  wnoutrefresh(save);
  doupdate();
  delwin(popup);
  delwin(save);
}

void PopupsOpenedAndClosed(benchmark::State& state) {
  pc::install_headless(3);
  initscr();
  vid_select(-1);
  wrefresh(stdscr);
  double early_kib = 0;
  for (auto _ : state) {
    for (int n = 0; n < kPopups; ++n) {
      show_popup(n);
      if (n + 1 == kEarly) early_kib = status_kib("VmRSS");
    }
  }
  state.counters["popups"] = kPopups;
  state.counters["rss_after_1k_KiB"] = early_kib;
  state.counters["rss_after_200k_KiB"] = status_kib("VmRSS");
  state.counters["peak_rss_KiB"] = status_kib("VmHWM");
  state.counters["us_per_popup"] = benchmark::Counter(
      kPopups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PopupsOpenedAndClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
