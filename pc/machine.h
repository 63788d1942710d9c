// The machine's state, shared by the files of the stand-in PC and by nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wendril/pc.h"

namespace wendril::pc::detail {

inline constexpr std::size_t kColourBytes = std::size_t{16} * 1024;
inline constexpr std::size_t kMonochromeBytes = std::size_t{4} * 1024;
inline constexpr int kScreenColumns = terminal::kColumns;
inline constexpr int kScreenRows = terminal::kRows;
inline constexpr std::uint16_t kBlankCell = 0x0720;  // space, light grey on black

struct Machine {
  // Both adapters' memories exist so that a mode change finds a board; only the fitted one answers.
  std::array<std::uint8_t, kColourBytes> colour_memory{};
  std::array<std::uint8_t, kMonochromeBytes> monochrome_memory{};
  std::uint8_t mode = terminal::kModeColour;
  std::uint8_t cursor_row = 0;
  std::uint8_t cursor_column = 0;
  std::uint8_t cursor_start = 6;
  std::uint8_t cursor_end = 7;
  KeyBuffer keys;
  // DOS character input's scan code of an extended key, returned by its next call; 0 is none (the
  // one word with both bytes 0, Ctrl-Break, never gets here: it runs the break handling).
  std::uint8_t dos_held_scan = 0;
  Counters counters;
  std::vector<StoreEvent>* store_log = nullptr;
  std::unique_ptr<Host> host;
};

Machine& machine();

// Installs the terminal host when none is installed yet: every service call starts with it, so
// that the host decides the display mode before the program touches the machine.
void ensure_host();

// Page 0 of the fitted adapter's memory as 80 x 25 cells; `index` is row * 80 + column.
[[nodiscard]] std::uint16_t screen_cell(int index);
void set_screen_cell(int index, std::uint16_t value);

void log_event(const StoreEvent& event);

// The start of every keyboard service the program calls: counts it and lets the host fill the
// buffer (and wait, with `block`).
void begin_keyboard_call(bool block);

}  // namespace wendril::pc::detail
