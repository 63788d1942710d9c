// Bytes the presenter sends per frame for the changes a text-mode program makes, beside the
// glyph floor: the UTF-8 bytes of the glyphs of the cells that changed, which no encoding that
// writes glyphs can go below. Time per frame is the benchmark's own measure.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wendril/terminal/cp437.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace {

using wendril::terminal::ColourDepth;
using wendril::terminal::cp437_utf8;
using wendril::terminal::kColumns;
using wendril::terminal::kRows;
using wendril::terminal::Picture;
using wendril::terminal::Presenter;
using wendril::terminal::TerminalFeatures;

constexpr std::uint16_t kNormal = 0x0700;
constexpr std::uint16_t kReverse = 0x7000;
constexpr int kBoxRows = 5;
constexpr int kBoxColumns = 12;

// The set-ups measured: ANSI colours, 24-bit colours and a monochrome picture, each without and
// with REP (repeat the last character), which only some terminals offer.
struct Setup {
  std::string_view name;
  ColourDepth depth;
  std::uint8_t mode;
  bool repeat;
  bool margins = false;
};
constexpr std::array<Setup, 8> kSetups = {{
    {"ansi16", ColourDepth::kAnsi16, wendril::terminal::kModeColour, false},
    {"truecolour", ColourDepth::kTrueColour, wendril::terminal::kModeColour, false},
    {"mono", ColourDepth::kAnsi16, wendril::terminal::kModeMonochrome, false},
    {"ansi16+rep", ColourDepth::kAnsi16, wendril::terminal::kModeColour, true},
    {"truecolour+rep", ColourDepth::kTrueColour, wendril::terminal::kModeColour, true},
    {"mono+rep", ColourDepth::kAnsi16, wendril::terminal::kModeMonochrome, true},
    // A terminal that answered it has left and right margins.
    {"ansi16+margins", ColourDepth::kAnsi16, wendril::terminal::kModeColour, false, true},
    {"ansi16+rep+margins", ColourDepth::kAnsi16, wendril::terminal::kModeColour, true, true},
}};
constexpr int kLastSetup = static_cast<int>(kSetups.size()) - 1;

const Setup& setup_of(const benchmark::State& state) {
  return kSetups[static_cast<std::size_t>(state.range(0))];
}

TerminalFeatures features_of(const Setup& setup) {
  TerminalFeatures features;
  features.colour = setup.depth;
  features.repeat_character = setup.repeat;
  features.left_right_margins = setup.margins;
  features.column_editing = setup.margins;
  return features;
}

void count(benchmark::State& state, std::size_t bytes, double floor_total) {
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["glyph_floor"] =
      benchmark::Counter(floor_total, benchmark::Counter::kAvgIterations);
}

void put(Picture& p, int row, int column, std::uint16_t cell) {
  p.cells[static_cast<std::size_t>(row * kColumns + column)] = cell;
}

// The demo's screen without its box: a reverse status line on row 0 (the rest of that row
// blank), and rows 1-24 holding the characters 0x20..0x6F. The cursor is hidden, as while the
// box moves.
Picture background(std::uint8_t mode) {
  Picture p;
  p.mode = mode;
  p.cursor_start = wendril::terminal::kCursorHiddenBit | 6;
  const std::string_view status = "  <Enter> turns bounce on.  Hit F1 for more help.  ";
  for (int c = 0; c < kColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    put(p, 0, c,
        i < status.size()
            ? static_cast<std::uint16_t>(kReverse | static_cast<std::uint8_t>(status[i]))
            : static_cast<std::uint16_t>(kNormal | 0x20));
  }
  for (int r = 1; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c)
      put(p, r, c, static_cast<std::uint16_t>(kNormal | (0x20 + c)));
  }
  return p;
}

// The 5 x 12 reverse-video box with its double-line border, its top left at (row, column).
Picture with_box(const Picture& under, int row, int column) {
  Picture p = under;
  for (int r = 0; r < kBoxRows; ++r) {
    const bool top = r == 0;
    const bool bottom = r == kBoxRows - 1;
    for (int c = 0; c < kBoxColumns; ++c) {
      const bool left = c == 0;
      const bool right = c == kBoxColumns - 1;
      std::uint8_t ch = 0x20;
      if (top || bottom)
        ch = left ? (top ? 0xC9 : 0xC8) : right ? (top ? 0xBB : 0xBC) : 0xCD;
      else if (left || right)
        ch = 0xBA;
      put(p, row + r, column + c, static_cast<std::uint16_t>(kReverse | ch));
    }
  }
  return p;
}

// The UTF-8 bytes of the glyphs of the cells that differ.
std::size_t glyph_floor(const Picture& before, const Picture& after) {
  std::size_t floor = 0;
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (before.cells[i] != after.cells[i]) {
      floor += cp437_utf8(static_cast<std::uint8_t>(after.cells[i] & 0xFF)).size();
    }
  }
  return floor;
}

// Presents the frames in a loop, each on top of the one before it (the first on top of the
// last), and counts the bytes and the glyph floor of each.
void run_frames(benchmark::State& state, const std::vector<Picture>& frames) {
  const Setup& setup = setup_of(state);
  state.SetLabel(std::string(setup.name));
  Presenter presenter(features_of(setup));
  std::string out;
  presenter.present(frames.back(), out);
  std::vector<std::size_t> floors;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    floors.push_back(glyph_floor(frames[k == 0 ? frames.size() - 1 : k - 1], frames[k]));
  }
  std::size_t bytes = 0;
  std::size_t floor = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    out.clear();
    presenter.present(frames[k], out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    floor += floors[k];
    k = (k + 1) % frames.size();
  }
  count(state, bytes, static_cast<double>(floor));
}

// One character changes at a time, at places spread over the screen, and changes back.
void BM_one_cell(benchmark::State& state) {
  const Picture base = background(setup_of(state).mode);
  std::vector<Picture> frames;
  for (int k = 0; k < 64; ++k) {
    Picture p = base;
    put(p, 1 + (k * 7) % (kRows - 1), (k * 29) % kColumns,
        static_cast<std::uint16_t>(kNormal | 'A'));
    frames.push_back(base);
    frames.push_back(p);
  }
  run_frames(state, frames);
}

struct Step {
  int rows;
  int columns;
};

constexpr std::array<Step, 4> kDirections = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
constexpr std::array<std::string_view, 4> kDirectionNames = {"up", "down", "left", "right"};

// The box moves one cell in one direction from each of 16 places spread over the screen (the
// top row of some reaching the status line). The picture before each move is presented
// untimed, so the counts and the time are the move's alone.
void BM_box_move(benchmark::State& state) {
  const Setup& setup = setup_of(state);
  const auto direction = static_cast<std::size_t>(state.range(1));
  const Step step = kDirections[direction];
  state.SetLabel(std::string(kDirectionNames[direction]) + " " + std::string(setup.name));
  const Picture base = background(setup.mode);
  std::vector<std::pair<Picture, Picture>> moves;
  for (int k = 0; k < 16; ++k) {
    const int row = 1 + (k * 5) % (kRows - kBoxRows - 1);
    const int column = 1 + (k * 13) % (kColumns - kBoxColumns - 1);
    moves.emplace_back(with_box(base, row, column),
                       with_box(base, row + step.rows, column + step.columns));
  }
  std::vector<std::size_t> floors;
  for (const auto& [before, after] : moves) floors.push_back(glyph_floor(before, after));
  Presenter presenter(features_of(setup));
  std::string out;
  std::size_t bytes = 0;
  std::size_t floor = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    out.clear();
    presenter.present(moves[k].first, out);
    out.clear();
    state.ResumeTiming();
    presenter.present(moves[k].second, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    floor += floors[k];
    k = (k + 1) % moves.size();
  }
  count(state, bytes, static_cast<double>(floor));
}

// The box walking a closed loop as a user moves it, one cell per frame: up onto the status
// line, right, down, left, and up back to the start.
void BM_box_walk(benchmark::State& state) {
  const Picture base = background(setup_of(state).mode);
  std::vector<Picture> frames;
  int row = 5;
  int column = 5;
  const auto walk = [&](Step s, int n) {
    for (int i = 0; i < n; ++i) {
      row += s.rows;
      column += s.columns;
      frames.push_back(with_box(base, row, column));
    }
  };
  walk(kDirections[0], 5);
  walk(kDirections[3], 30);
  walk(kDirections[1], 15);
  walk(kDirections[2], 30);
  walk(kDirections[0], 10);
  run_frames(state, frames);
}

// After invalidate: clear and paint the demo's whole screen, box included, with the terminal's size
// unknown (0) and known to be 80 x 25 (1).
void BM_full_repaint(benchmark::State& state) {
  const Setup& setup = setup_of(state);
  const bool exact = state.range(1) != 0;
  state.SetLabel(std::string(setup.name) + (exact ? " 80x25" : " any size"));
  Presenter presenter(features_of(setup));
  if (exact) presenter.set_terminal_size(kRows, kColumns);
  const Picture picture = with_box(background(setup.mode), 5, 5);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    presenter.invalidate();
    presenter.present(picture, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
  }
  // Every cell is painted after a clear: the floor is every glyph of the picture.
  Picture nothing;
  nothing.cells.fill(0xFFFF);
  count(
      state, bytes,
      static_cast<double>(glyph_floor(nothing, picture)) * static_cast<double>(state.iterations()));
}

// A full-screen text window scrolled one line at a time, 200 lines: each frame the text moves up
// a row and a new line comes in at the bottom. Lines are of words and of differing lengths, in
// light grey on black. Measured against one row's glyphs (all 80 of its cells), with the
// terminal's size unknown (0) and known to be 80 x 25 (1).
void BM_text_scroll(benchmark::State& state) {
  const Setup& setup = setup_of(state);
  const bool exact = state.range(1) != 0;
  state.SetLabel(std::string(setup.name) + (exact ? " 80x25" : " any size"));
  constexpr int kLines = 200 + kRows;
  std::vector<std::array<std::uint16_t, kColumns>> lines;
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16U) % n;
  };
  for (int i = 0; i < kLines; ++i) {
    std::array<std::uint16_t, kColumns> line;
    line.fill(static_cast<std::uint16_t>(kNormal | 0x20));
    const auto length = static_cast<int>(60 + next(21));
    for (int c = 0; c < length; ++c) {
      line[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(
          kNormal | (next(6) == 0 ? ' ' : static_cast<int>('a' + next(26))));
    }
    lines.push_back(line);
  }
  const auto window_at = [&](int first) {
    Picture p;
    p.mode = setup.mode;
    p.cursor_start = wendril::terminal::kCursorHiddenBit | 6;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c)
        put(p, r, c, lines[static_cast<std::size_t>(first + r)][static_cast<std::size_t>(c)]);
    }
    return p;
  };
  std::vector<Picture> frames;
  for (int first = 0; first + kRows <= kLines; ++first) frames.push_back(window_at(first));
  std::size_t bytes = 0;
  std::size_t lines_scrolled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Presenter presenter(features_of(setup));
    if (exact) presenter.set_terminal_size(kRows, kColumns);
    std::string out;
    presenter.present(frames.front(), out);
    state.ResumeTiming();
    for (std::size_t k = 1; k < frames.size(); ++k) {
      out.clear();
      presenter.present(frames[k], out);
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
      ++lines_scrolled;
    }
  }
  const double per_line = static_cast<double>(bytes) / static_cast<double>(lines_scrolled);
  state.counters["bytes_per_line"] = per_line;
  state.counters["row_glyphs"] = kColumns;
  state.counters["ratio"] = per_line / kColumns;
}

BENCHMARK(BM_one_cell)->DenseRange(0, kLastSetup);
BENCHMARK(BM_box_move)->ArgsProduct({benchmark::CreateDenseRange(0, kLastSetup, 1), {0, 1, 2, 3}});
BENCHMARK(BM_box_walk)->DenseRange(0, kLastSetup);
BENCHMARK(BM_full_repaint)->ArgsProduct({benchmark::CreateDenseRange(0, kLastSetup, 1), {0, 1}});
BENCHMARK(BM_text_scroll)->ArgsProduct({benchmark::CreateDenseRange(0, kLastSetup, 1), {0, 1}});

}  // namespace

BENCHMARK_MAIN();
