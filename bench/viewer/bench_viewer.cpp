// A file viewer's step back (Up), the two ways a program can make it: every line of the text
// window written again, or the window scrolled down with wscrl and the one line that comes in
// written. Measured on the headless PC with direct output: the time of a step (the library and the
// stand-in PC), and, over a walk of 200 steps, the cells stored in display memory and the bytes
// the terminal host's presenter sends for each (ANSI colours, libvterm not involved), beside the
// time of a step with its picture presented.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"
#include "wendril/terminal/presenter.h"

#include "../start_library.h"

namespace {

using namespace wendril;

constexpr std::int16_t kTextRows = 24;
constexpr std::size_t kLines = 2000;
constexpr int kWalk = 200;

// Lines of differing lengths and words, as source text has.
const std::vector<std::string>& file_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    const char* const words[] = {"int", "return", "window", "the", "if", "(key", "==", "KEY_UP)",
                                 "{",   "}",      "count",  "+=",  "1;", "//",   "a",  "comment"};
    for (std::size_t i = 0; i < kLines; ++i) {
      std::string line(i % 5 * 2, ' ');
      for (std::size_t w = 0; line.size() < 20 + i * 7 % 55; ++w) {
        line += words[(i * 3 + w * 5) % 16];
        line += ' ';
      }
      made.push_back(line.substr(0, 80));
    }
    return made;
  }();
  return lines;
}

struct Viewer {
  Window* text = nullptr;
  std::size_t top = 0;

  void show_line(std::int16_t row, std::size_t index) {
    wmove(text, row, 0);
    waddnstr(text, file_lines()[index].c_str(), -1);
    wclrtoeol(text);
  }
  void show_page() {
    for (std::int16_t row = 0; row < kTextRows; ++row) {
      show_line(row, top + static_cast<std::size_t>(row));
    }
  }
  // One line back; at the top of the file the view goes back to the end (not counted apart: it
  // comes once in 1976 steps).
  void step_back(bool scrolled) {
    if (top == 0) {
      top = kLines - kTextRows;
      show_page();
    } else if (scrolled) {
      --top;
      wscrl(text, -1);
      show_line(0, top);
    } else {
      --top;
      show_page();
    }
    wrefresh(text);
  }
};

Viewer start_viewer() {
  bench::start_library();
  Viewer v;
  v.text = newwin(kTextRows, 0, 0, 0);
  set_window_flag(v.text, 1, WF_SCROLL | WF_LEAVE);
  v.top = kLines - kTextRows;
  v.show_page();
  wrefresh(v.text);
  return v;
}

terminal::Presenter ansi_presenter() {
  terminal::TerminalFeatures features;
  features.colour = terminal::ColourDepth::kAnsi16;
  return terminal::Presenter(features);
}

// Arg 0: every line written again; 1: wscrl.
void BM_ViewerUp(benchmark::State& state) {
  const bool scrolled = state.range(0) == 1;
  Viewer v = start_viewer();
  // The walk, untimed: what reaches the display memory and the terminal per step.
  terminal::Presenter presenter = ansi_presenter();
  std::string out;
  presenter.present(pc::snapshot(), out);
  out.clear();
  pc::reset_counters();
  std::size_t bytes = 0;
  for (int i = 0; i < kWalk; ++i) {
    v.step_back(scrolled);
    presenter.present(pc::snapshot(), out);
    bytes += out.size();
    out.clear();
  }
  state.counters["cells_per_up"] = static_cast<double>(pc::counters().cells_stored) / kWalk;
  state.counters["scrolls_per_up"] = static_cast<double>(pc::counters().scrolls) / kWalk;
  state.counters["bytes_per_up"] = static_cast<double>(bytes) / kWalk;
  for (auto _ : state) v.step_back(scrolled);
}
BENCHMARK(BM_ViewerUp)->ArgName("wscrl")->Arg(0)->Arg(1);

// The same step with its picture presented: the whole cost of a step on a terminal.
void BM_ViewerUpPresented(benchmark::State& state) {
  const bool scrolled = state.range(0) == 1;
  Viewer v = start_viewer();
  terminal::Presenter presenter = ansi_presenter();
  std::string out;
  terminal::Picture picture;
  for (auto _ : state) {
    v.step_back(scrolled);
    pc::snapshot_into(picture);
    presenter.present(picture, out);
    out.clear();
  }
}
BENCHMARK(BM_ViewerUpPresented)->ArgName("wscrl")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
