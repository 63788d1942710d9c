// The machine's state, shared by the files of the stand-in PC and by nothing else.
#pragma once

#include <array>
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
  std::array<std::uint8_t, kColourBytes> colour_memory{};
  std::array<std::uint8_t, kMonochromeBytes> monochrome_memory{};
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
  // Moves on at every change of what snapshot() reads: see display_generation().
  std::uint64_t display_generation = 0;
};

// The one machine, constant-initialised so that it is there before any program code runs. The
// services reach it at every call, so it is a plain object and not built on first use.
extern Machine the_machine;
inline Machine& machine() { return the_machine; }

// Notes a change of what the display shows.
inline void display_changed() { ++the_machine.display_generation; }

// Installs the terminal host when none is installed yet: every service call starts with it, so
// that the host decides the display mode before the program touches the machine.
void install_default_host();
inline void ensure_host() {
  if (!machine().host) install_default_host();
}

[[nodiscard]] inline std::span<std::uint8_t> fitted_memory() {
  Machine& m = machine();
  if (m.mode == terminal::kModeMonochrome) return m.monochrome_memory;
  return m.colour_memory;
}

// Page 0 of the fitted adapter's memory as 80 x 25 cells; `index` is row * 80 + column.
[[nodiscard]] inline std::uint16_t screen_cell(int index) {
  const std::span<std::uint8_t> memory = fitted_memory();
  const auto at = static_cast<std::size_t>(index) * 2;
  return static_cast<std::uint16_t>(memory[at + 1] << 8 | memory[at]);
}
inline void set_screen_cell(int index, std::uint16_t value) {
  const std::span<std::uint8_t> memory = fitted_memory();
  const auto at = static_cast<std::size_t>(index) * 2;
  memory[at] = static_cast<std::uint8_t>(value & 0xFF);
  memory[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void log_event(const StoreEvent& event) {
  if (machine().store_log != nullptr) machine().store_log->push_back(event);
}

// The start of every keyboard service the program calls: counts it and lets the host fill the
// buffer (and wait, with `block`).
void begin_keyboard_call(bool block);

}  // namespace wendril::pc::detail
