// The picture that the terminal host shows: what a PC's text display would show at one moment.
// The terminal layer knows nothing of windows or BIOS calls; this is all it is ever given.
#pragma once

#include <array>
#include <cstdint>

namespace wendril::terminal {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
// Every row of a picture as row bits (bit r for row r): the rows that may have changed are told
// to the presenter so.
inline constexpr std::uint32_t kEveryRow = (std::uint32_t{1} << kRows) - 1;
static_assert(kRows < 32, "row bits hold every row");

// Video modes as the BIOS numbers them.
inline constexpr std::uint8_t kModeColour = 3;      // 80 x 25 colour text
inline constexpr std::uint8_t kModeMonochrome = 7;  // 80 x 25 monochrome text

// The BIOS hides the cursor when bit 5 of the start scan line is set.
inline constexpr std::uint8_t kCursorHiddenBit = 0x20;

struct Picture {
  // Row-major cells as display memory holds them: character (code page 437) in the low byte,
  // attribute in the high byte (bits 0-2 foreground, 3 intensity, 4-6 background, 7 blink).
  std::array<std::uint16_t, kCells> cells{};
  std::uint8_t mode = kModeColour;
  std::uint8_t cursor_row = 0;
  std::uint8_t cursor_column = 0;
  // Cursor shape in scan lines of the character cell (0-7 on colour adapters, 0-13 monochrome).
  std::uint8_t cursor_start = 6;
  std::uint8_t cursor_end = 7;

  [[nodiscard]] bool cursor_visible() const { return (cursor_start & kCursorHiddenBit) == 0; }
  // Whether the cursor shows: visible and on the 80 x 25 screen. A cursor placed off the screen
  // shows nowhere, as on the adapter.
  [[nodiscard]] bool cursor_on_screen() const {
    return cursor_visible() && cursor_row < kRows && cursor_column < kColumns;
  }
  [[nodiscard]] std::uint16_t at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace wendril::terminal
