// What the screen library's fuzz targets share: a library started afresh for every input without
// growing the process, and the checks of what the library promises about its windows and the
// display.
//
// curscr, newscr and stdscr cannot be released, and making them and the input's windows anew for
// every input would also cost three 2,000-cell allocations and their filling per input. So the
// process makes each kept window once and, when a later input asks for a window of the same size,
// puts the window back to the state newwin gave it. A window is nothing but its record, its row
// pointers and its cells, and the library keeps no other state per window, so it cannot tell a
// restored window from a new one. The memory stays bounded: at most a few windows of each of the
// 25 x 80 sizes. Windows that a target releases with delwin are made with newwin itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "support/library_reset.h"
#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::fuzz {

// A broken contract ends the run; libFuzzer keeps the input that did it.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

inline bool has(const Window* win, std::uint16_t mask) { return (win->flags & mask) != 0; }

inline std::size_t cell_count(const Window* win) {
  return static_cast<std::size_t>(win->maxy) * static_cast<std::size_t>(win->maxx);
}

// The checks themselves carry no coverage instrumentation: their comparisons say nothing about the
// library, and would only slow the run and give libFuzzer features that lead nowhere. (libFuzzer
// builds are clang's; another compiler sees the checks as plain code.)
#if defined(__clang__)
#define WENDRIL_UNCOVERED __attribute__((no_sanitize("coverage")))
#else
#define WENDRIL_UNCOVERED
#endif

// A window's cells and row order as they were, to tell afterwards whether the window changed.
struct WindowCopy {
  const Window* win = nullptr;
  std::vector<Cell> cells;
  std::vector<Cell*> rows;

  WENDRIL_UNCOVERED void take(const Window* from) {
    win = from;
    cells.assign(from->cells, from->cells + cell_count(from));
    rows.assign(from->line, from->line + from->maxy);
  }
  [[nodiscard]] WENDRIL_UNCOVERED bool unchanged() const {
    return std::equal(cells.begin(), cells.end(), win->cells) &&
           std::equal(rows.begin(), rows.end(), win->line);
  }
};

// The services that show something or move the cursor: only refreshes and scrolling call them.
inline WENDRIL_UNCOVERED bool same_video_calls(const pc::Counters& a, const pc::Counters& b) {
  return a.cells_stored == b.cells_stored && a.bios_writes == b.bios_writes &&
         a.cursor_calls == b.cursor_calls && a.scrolls == b.scrolls && a.clears == b.clears &&
         a.keyboard_queries == b.keyboard_queries;
}

// A window on the screen, with its cursor inside it, its row pointers a permutation of its rows
// and its change region inside it.
inline WENDRIL_UNCOVERED void check_window(const Window* win) {
  require(win->maxy >= 1 && win->maxx >= 1 && win->begy >= 0 && win->begx >= 0 &&
              win->begy + win->maxy <= LINES && win->begx + win->maxx <= COLS,
          "a window reaches off the screen");
  require(win->cury >= 0 && win->cury < win->maxy && win->curx >= 0 && win->curx < win->maxx,
          "a window's cursor is outside it");
  // Scrolling and line deletion rotate the row pointers: every row of the block exactly once.
  std::array<bool, kScreenRows> seen{};
  for (int r = 0; r < win->maxy; ++r) {
    const auto distance = reinterpret_cast<std::uintptr_t>(win->line[r]) -
                          reinterpret_cast<std::uintptr_t>(win->cells);
    const std::uintptr_t row_bytes = static_cast<std::uintptr_t>(win->maxx) * sizeof(Cell);
    require(
        distance % row_bytes == 0 && distance / row_bytes < static_cast<std::uintptr_t>(win->maxy),
        "a row pointer outside the window's cells");
    require(!seen[distance / row_bytes], "two row pointers to one row");
    seen[distance / row_bytes] = true;
  }
  // newscr's region is scanned by doupdate whether or not WF_CHANGED is set.
  if (has(win, WF_CHANGED) || win == newscr) {
    require(win->firsty >= 0 && win->firsty <= win->lasty && win->lasty < win->maxy &&
                win->firstx >= 0 && win->firstx <= win->lastx && win->lastx < win->maxx,
            "a change region outside its window");
  }
}

// One window as newwin gave it, to be given out again.
class KeptWindow {
 public:
  explicit KeptWindow(Window* win)
      : win_(win),
        fresh_(*win),
        rows_(win->line, win->line + win->maxy),
        cells_(win->cells, win->cells + cell_count(win)) {}

  [[nodiscard]] Window* window() const { return win_; }

  // The record, row pointers and cells as they were made, at the screen origin (begy, begx).
  void renew(std::int16_t begy, std::int16_t begx) {
    *win_ = fresh_;
    std::copy(rows_.begin(), rows_.end(), win_->line);
    std::copy(cells_.begin(), cells_.end(), win_->cells);
    win_->begy = begy;
    win_->begx = begx;
  }

  bool in_use = false;

 private:
  Window* win_;
  Window fresh_;
  std::vector<Cell*> rows_;
  std::vector<Cell> cells_;
};

class KeptLibrary {
 public:
  // The library's and adapter's globals at their initial values, a fresh headless host on a machine
  // powered on in `mode` (3 colour, 7 monochrome), and curscr, newscr and stdscr as initscr leaves
  // them. Every window given out by newwin_kept before is free again. Returns stdscr.
  Window* start(std::uint8_t mode) {
    wendril::test::reset_library();
    host_ = &pc::install_headless(mode);

    if (screens_.empty()) {
      initscr();
      for (Window* screen : {curscr, newscr, stdscr}) screens_.emplace_back(screen);
    } else {
      vid_set_columns(COLS, id_record[0]);
      for (KeptWindow& screen : screens_) screen.renew(0, 0);
      curscr = screens_[0].window();
      newscr = screens_[1].window();
      stdscr = screens_[2].window();
    }
    for (KeptWindow* kept : lent_) kept->in_use = false;
    lent_.clear();
    return stdscr;
  }

  // The headless host installed by the last start, to type keys into.
  [[nodiscard]] pc::HeadlessHost& host() const { return *host_; }

  // newwin(lines, cols, begy, begx), checked against what it must give: null for a window that
  // would not fit on the screen (a negative origin, a size below 1, past the last row or column),
  // else a window of the size asked for (0 rows or columns reaching to the screen's edge) at that
  // origin.
  Window* newwin_kept(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx) {
    const int rows = lines == 0 ? LINES - begy : lines;
    const int columns = cols == 0 ? COLS - begx : cols;
    const bool fits = begy >= 0 && begx >= 0 && rows >= 1 && columns >= 1 && begy + rows <= LINES &&
                      begx + columns <= COLS;
    if (!fits) {
      require(newwin(lines, cols, begy, begx) == nullptr, "newwin made a window off the screen");
      return nullptr;
    }
    std::vector<std::unique_ptr<KeptWindow>>& same_size = kept_[{rows, columns}];
    for (const std::unique_ptr<KeptWindow>& kept : same_size) {
      if (kept->in_use) continue;
      kept->renew(begy, begx);
      lend(*kept);
      return kept->window();
    }
    Window* win = newwin(lines, cols, begy, begx);
    require(win != nullptr, "newwin refused a window that fits");
    require(win->maxy == rows && win->maxx == columns && win->begy == begy && win->begx == begx,
            "newwin made a window of another size or place");
    same_size.push_back(std::make_unique<KeptWindow>(win));
    lend(*same_size.back());
    return win;
  }

 private:
  void lend(KeptWindow& kept) {
    kept.in_use = true;
    lent_.push_back(&kept);
  }

  pc::HeadlessHost* host_ = nullptr;
  std::vector<KeptWindow> screens_;  // curscr, newscr, stdscr
  std::map<std::pair<int, int>, std::vector<std::unique_ptr<KeptWindow>>> kept_;  // by size
  std::vector<KeptWindow*> lent_;  // given out since the last start
};

// How the display shows a stored cell: an attribute with no colour bit gets foreground 7.
inline std::uint16_t shown_cell(Cell cell) {
  auto attribute = static_cast<std::uint16_t>(cell >> 8);
  if ((attribute & 0x77) == 0) attribute |= 0x07;
  return static_cast<std::uint16_t>(attribute << 8 | (cell & 0xFF));
}

// Each cell output must land on page 0's 80 x 25 cells: a direct store at an even offset below
// 4000, a BIOS write of one cell at a cursor on the page.
inline void require_on_page(const std::vector<pc::StoreEvent>& events) {
  constexpr int kPageBytes = kScreenRows * kScreenColumns * 2;
  for (const pc::StoreEvent& event : events) {
    require(event.offset < kPageBytes && event.offset % 2 == 0, "a cell output off the page");
    require(event.count == 1, "a BIOS write of more than one cell");
  }
}

}  // namespace wendril::fuzz
