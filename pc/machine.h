// The machine's state, shared by the files of the stand-in PC and by nothing else.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mouse_driver.h"
#include "wendril/pc.h"

namespace wendril::pc::detail {

inline constexpr std::size_t kColourBytes = std::size_t{16} * 1024;
inline constexpr std::size_t kMonochromeBytes = std::size_t{4} * 1024;
// Display memory is held as the cells' 16-bit words, so that a cell is stored and read whole (as
// the adapter reads a word the CPU stored): a picture never shows one cell's character in another
// cell's attribute.
using DisplayWord = std::uint16_t;
inline constexpr int kScreenColumns = terminal::kColumns;
inline constexpr int kScreenRows = terminal::kRows;
inline constexpr std::uint16_t kBlankCell = 0x0720;  // space, light grey on black
// Page 0, the page shown: its cells from the start of display memory.
inline constexpr std::size_t kPageBytes = std::size_t{2} * kScreenColumns * kScreenRows;
// The BIOS's eight text pages, each starting 4 KiB after the one before.
inline constexpr std::uint8_t kPages = 8;
inline constexpr std::size_t kPageStride = 4096;

struct CursorPlace {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
};

struct Machine {
  // Both adapters' memories exist so that a mode change finds a board; only the fitted one answers.
  std::array<DisplayWord, kColourBytes / 2> colour_memory{};
  std::array<DisplayWord, kMonochromeBytes / 2> monochrome_memory{};
  std::uint8_t mode = terminal::kModeColour;
  std::uint8_t cursor_row = 0;
  std::uint8_t cursor_column = 0;
  // The cursor places the BIOS keeps for pages 1 to 7; page 0's is cursor_row and cursor_column.
  std::array<CursorPlace, kPages - 1> other_pages{};
  std::uint8_t cursor_start = 6;
  std::uint8_t cursor_end = 7;
  KeyBuffer keys;
  MouseDriver mouse;
  // DOS character input's scan code of an extended key, returned by its next call; 0 is none (the
  // one word with both bytes 0, Ctrl-Break, never gets here: it runs the break handling).
  std::uint8_t dos_held_scan = 0;
  Counters counters;
  std::vector<StoreEvent>* store_log = nullptr;
  std::unique_ptr<Host> host;
  // Moves on at every change of what snapshot() reads: see display_generation(). Written only by
  // the program's thread; read by the host's too.
  std::atomic<std::uint64_t> display_generation = 0;
  // A frame has been asked of the host (Host::frame_due) and the host has not begun it yet.
  std::atomic<bool> frame_requested = false;
  // The rows of page 0 (bit r for row r) whose cells may have changed since the host last took
  // them (take_changed_rows): set by the program's thread after the cells are stored, taken by
  // whichever thread presents, so that the presenter compares only these rows.
  std::atomic<RowMask> changed_rows = kAllRows;
};

// The one machine, constant-initialised so that it is there before any program code runs. The
// services reach it at every call, so it is a plain object and not built on first use.
extern Machine the_machine;
inline Machine& machine() { return the_machine; }

// What the display shows (page 0, the cursor, the mode) is read by the host's presenting thread
// while the program stores: every write to it is a relaxed atomic store, a plain store on the
// CPUs this runs on, so that a picture taken meanwhile holds each cell either as it was or as it
// became, and never a data race. The program's own thread reads it plainly: it is the one writer.
template <typename T>
inline void publish(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
template <typename T>
[[nodiscard]] inline T read_published(const T& field) {
  // atomic_ref takes no const object before C++26; the load writes nothing.
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

// Asks the host for a frame: the first change since the host began its last one.
void request_frame();

// The row of page 0 that a cell index (row * 80 + column) of display memory falls in, as a mask;
// none for a cell past page 0.
[[nodiscard]] inline RowMask row_of_cell(std::size_t index) {
  const std::size_t row = index / kScreenColumns;
  return row < static_cast<std::size_t>(kScreenRows) ? RowMask{1} << row : RowMask{0};
}

// The rows of page 0 that the cells from index `first` up to `end` fall in.
[[nodiscard]] inline RowMask rows_of_cells(std::size_t first, std::size_t end) {
  constexpr auto kPageCells = static_cast<std::size_t>(kScreenColumns * kScreenRows);
  if (first >= end || first >= kPageCells) return 0;
  const std::size_t top = first / kScreenColumns;
  const std::size_t bottom = (std::min(end, kPageCells) - 1) / kScreenColumns;
  return ((RowMask{2} << bottom) - 1) & ~((RowMask{1} << top) - 1);
}

// Notes a change of what the display shows, after the change is stored: `rows` holds every row
// of page 0 whose cells changed (none for the cursor alone). The generation and the request flag
// are sequentially consistent against the host's begin_frame (which clears the flag, then reads
// the generation): either the host sees this change or this call sees the flag clear and asks
// again, so no change is left unshown. The rows are noted before the generation moves on, with
// release, so that a host which takes them (with acquire) after its begin_frame reads those rows
// as stored. The program's thread is their one writer, so a load and a store do: a take between
// the two leaves the rows it took noted again, which only looks at them once more. (An exchange
// that takes them must still read a store made after every change it vouches for: the store is
// made even where the rows are noted already.)
inline void display_changed(RowMask rows = kAllRows) {
  Machine& m = the_machine;
  if (rows != 0) {
    m.changed_rows.store(m.changed_rows.load(std::memory_order_relaxed) | rows,
                         std::memory_order_release);
  }
  m.display_generation.store(m.display_generation.load(std::memory_order_relaxed) + 1);
  if (!m.frame_requested.load()) request_frame();
}

// Installs the terminal host when none is installed yet: every service call starts with it, so
// that the host decides the display mode before the program touches the machine.
void install_default_host();
inline void ensure_host() {
  if (!machine().host) install_default_host();
}

// The words of the memory of the adapter fitted for `mode`.
[[nodiscard]] inline std::span<DisplayWord> memory_of(std::uint8_t mode) {
  Machine& m = machine();
  if (mode == terminal::kModeMonochrome) return m.monochrome_memory;
  return m.colour_memory;
}
[[nodiscard]] inline std::span<DisplayWord> fitted_memory() { return memory_of(machine().mode); }

// Page 0 of the fitted adapter's memory as 80 x 25 cells; `index` is row * 80 + column.
[[nodiscard]] inline std::uint16_t screen_cell(int index) {
  return fitted_memory()[static_cast<std::size_t>(index)];
}
inline void set_screen_cell(int index, std::uint16_t value) {
  publish(fitted_memory()[static_cast<std::size_t>(index)], value);
}

inline void log_event(const StoreEvent& event) {
  if (machine().store_log != nullptr) machine().store_log->push_back(event);
}

// The start of every keyboard service the program calls: counts it and lets the host fill the
// buffer (and wait, with `block`).
void begin_keyboard_call(bool block);

}  // namespace wendril::pc::detail
