// Scrolling output: lines written with waddstr into a window with WF_SCROLL, the cursor on its last
// row, so that every line scrolls. A full-width window scrolls the display through the BIOS and
// rotates its rows and both images' rows, so per line only the new row's text reaches the display
// memory; a narrower window also compares its rows with curscr, still without display writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

#include "../start_library.h"

namespace {

using namespace wendril;
using bench::start_library;

void scroll_lines(benchmark::State& state, Window* win) {
  const auto length = static_cast<std::size_t>(state.range(0));
  // Two lines that differ in every character, so that no cell of a new row matches what it
  // replaces.
  const std::string lines[2] = {std::string(length, 'a') + "\n", std::string(length, 'b') + "\n"};
  set_window_flag(win, 1, WF_SCROLL);
  wmove(win, static_cast<std::int16_t>(win->maxy - 1), 0);
  wrefresh(win);
  pc::reset_counters();
  std::size_t line = 0;
  for (auto _ : state) {
    waddstr(win, lines[line & 1].c_str());
    ++line;
  }
  const pc::Counters& counted = pc::counters();
  const auto per_line = benchmark::Counter::kAvgIterations;
  state.counters["cells_per_line"] =
      benchmark::Counter(static_cast<double>(counted.cells_stored), per_line);
  state.counters["scrolls_per_line"] =
      benchmark::Counter(static_cast<double>(counted.scrolls), per_line);
  state.counters["bios_writes_per_line"] =
      benchmark::Counter(static_cast<double>(counted.bios_writes), per_line);
  state.SetItemsProcessed(state.iterations());
}

void BM_FullScreenScroll(benchmark::State& state) {
  start_library();
  scroll_lines(state, stdscr);
}
BENCHMARK(BM_FullScreenScroll)->Arg(20)->Arg(79);

void BM_NarrowWindowScroll(benchmark::State& state) {
  start_library();
  scroll_lines(state, newwin(0, 0, 0, 10));
}
BENCHMARK(BM_NarrowWindowScroll)->Arg(20)->Arg(69);

}  // namespace

BENCHMARK_MAIN();
