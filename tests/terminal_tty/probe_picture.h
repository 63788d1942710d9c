// The picture the probe program puts on its display, known to the tests that check what the
// terminal shows: every row labelled, every attribute's colours, box-drawing glyphs that go out as
// UTF-8, and a mark in the bottom-right cell, which only shows when autowrap is off.
#pragma once

#include <cstdint>

#include "wendril/terminal/picture.h"

namespace wendril::test {

inline constexpr std::uint8_t kProbeCursorRow = 2;
inline constexpr std::uint8_t kProbeCursorColumn = 5;

inline terminal::Picture probe_picture() {
  terminal::Picture picture;
  for (int row = 0; row < terminal::kRows; ++row) {
    for (int column = 0; column < terminal::kColumns; ++column) {
      int character = 'A' + (row + column) % 26;
      if (column < 2) character = '0' + (column == 0 ? row / 10 : row % 10);
      if (column == 2) character = 0xB3;               // a vertical box line
      if (row == 0 && column >= 40) character = 0xC4;  // a horizontal one
      if (row == terminal::kRows - 1 && column == terminal::kColumns - 1) character = '#';
      // Attributes without blink: every foreground over a background that changes every 10 columns.
      const int attribute = ((row + column) % 16) | ((column / 10) % 8) << 4;
      picture.cells[static_cast<std::size_t>(row * terminal::kColumns + column)] =
          static_cast<std::uint16_t>(attribute << 8 | character);
    }
  }
  picture.cursor_row = kProbeCursorRow;
  picture.cursor_column = kProbeCursorColumn;
  return picture;
}

}  // namespace wendril::test
