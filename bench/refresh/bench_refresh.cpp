// One move of the demo's box over its background, on the headless PC: save_under, touchwin,
// wrefresh (one combined update with the pending save window), wnoutrefresh(save), mvwin. Reported
// per move, with the cells written per move: stores into display memory for direct output,
// character writes through the BIOS for BIOS output.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace {

using namespace wendril;

enum class Path { kVertical, kHorizontal, kDiagonal };

// The demo's screen: pattern background, the reverse-video box with its titles and border, and
// the save window under it, already on the display.
struct Scene {
  Window* box;
  Window* save;
  std::int16_t dy, dx;
};

void put_text(Window* win, int row, int column, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    win->line[row][column + i] =
        static_cast<Cell>(win->attrs | static_cast<unsigned char>(text[i]));
  }
}

Scene make_scene(std::int16_t method, Path path) {
  pc::install_headless(3);
  pending_window = nullptr;
  initscr();
  vid_select(method);
  for (int r = 1; r < LINES; ++r) {
    for (int c = 0; c < COLS; ++c) stdscr->line[r][c] = static_cast<Cell>(c + 0x20);
  }
  wnoutrefresh(stdscr);

  Window* box = newwin(5, 12, 5, 5);
  box->attrs = A_REVERSE;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 12; ++c) box->line[r][c] = 0x7020;
  }
  put_text(box, 1, 1, "Quillmoor");
  put_text(box, 2, 2, "Wendril");
  put_text(box, 3, 3, "Demo");
  for (int c = 1; c < 11; ++c) box->line[0][c] = box->line[4][c] = 0x70CD;
  for (int r = 1; r < 4; ++r) box->line[r][0] = box->line[r][11] = 0x70BA;
  box->line[0][0] = 0x70C9;
  box->line[0][11] = 0x70BB;
  box->line[4][11] = 0x70BC;
  box->line[4][0] = 0x70C8;
  set_window_flag(box, 1, WF_LEAVE);
  Window* save = save_under(box, nullptr);

  save_under(box, save);
  touchwin(box);
  wrefresh(box);
  wnoutrefresh(save);
  const auto dy = static_cast<std::int16_t>(path == Path::kHorizontal ? 0 : 1);
  const auto dx = static_cast<std::int16_t>(path == Path::kVertical ? 0 : 1);
  return {box, save, dy, dx};
}

// Steps the box, reflecting it at the screen's edges so that every call moves it.
void step(Scene& s) {
  const int y = s.box->begy;
  const int x = s.box->begx;
  if (y + s.dy < 0 || y + s.dy + s.box->maxy > LINES) s.dy = static_cast<std::int16_t>(-s.dy);
  if (x + s.dx < 0 || x + s.dx + s.box->maxx > COLS) s.dx = static_cast<std::int16_t>(-s.dx);
  mvwin(s.box, static_cast<std::int16_t>(y + s.dy), static_cast<std::int16_t>(x + s.dx));
}

std::uint64_t written(std::int16_t method) {
  return method == 0 ? pc::counters().bios_writes : pc::counters().cells_stored;
}

// method: the vid_select argument, -1 direct output, 0 BIOS output.
void BM_BoxMove(benchmark::State& state, std::int16_t method, Path path) {
  Scene scene = make_scene(method, path);
  // The first move is made, not yet shown: each pass shows one move and makes the next.
  step(scene);
  pc::reset_counters();
  for (auto _ : state) {
    save_under(scene.box, scene.save);
    touchwin(scene.box);
    wrefresh(scene.box);
    wnoutrefresh(scene.save);
    step(scene);
  }
  state.counters["cells_per_move"] =
      benchmark::Counter(static_cast<double>(written(method)), benchmark::Counter::kAvgIterations);
  state.counters["clears_per_move"] = benchmark::Counter(static_cast<double>(pc::counters().clears),
                                                         benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_BoxMove, direct_up_down, std::int16_t{-1}, Path::kVertical);
BENCHMARK_CAPTURE(BM_BoxMove, direct_left_right, std::int16_t{-1}, Path::kHorizontal);
BENCHMARK_CAPTURE(BM_BoxMove, direct_diagonal, std::int16_t{-1}, Path::kDiagonal);
BENCHMARK_CAPTURE(BM_BoxMove, bios_up_down, std::int16_t{0}, Path::kVertical);
BENCHMARK_CAPTURE(BM_BoxMove, bios_left_right, std::int16_t{0}, Path::kHorizontal);
BENCHMARK_CAPTURE(BM_BoxMove, bios_diagonal, std::int16_t{0}, Path::kDiagonal);

}  // namespace

BENCHMARK_MAIN();
