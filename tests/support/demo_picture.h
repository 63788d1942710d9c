// What the demo shows in its main loop, written out from what a user is told it does: the pattern,
// the status line and the box where it stands. The one model of the demo's screen, for the tests
// that read display memory and for those that read a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wendril/terminal/picture.h"

namespace wendril::test::demo {

inline constexpr std::string_view kWelcome = "<Enter> turns bounce on.  Hit F1 for more help.";
inline constexpr std::string_view kBouncing = "Hit any key to stop bouncing";
inline constexpr std::string_view kBiosUpdating = "Now using BIOS updating";
inline constexpr std::string_view kDirectUpdating = "Now using DIRECT updating";
inline constexpr std::string_view kHelpError = "Error setting up help window";

inline constexpr int kBoxRows = 5;
inline constexpr int kBoxColumns = 12;
inline constexpr int kStartRow = 5;
inline constexpr int kStartColumn = 5;
inline constexpr int kLastBoxRow = terminal::kRows - kBoxRows;           // 20
inline constexpr int kLastBoxColumn = terminal::kColumns - kBoxColumns;  // 68

// PC attributes as display memory holds them once shown: light grey on black, and reverse video
// (black on light grey).
inline constexpr std::uint16_t kNormal = 0x0700;
inline constexpr std::uint16_t kReverse = 0x7000;

// The box, row by row, in code page 437: a double-line border and the three titles.
inline constexpr std::array<std::array<std::uint8_t, kBoxColumns>, kBoxRows> kBox = {{
    {0xC9, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xBB},
    {0xBA, 'Q', 'u', 'i', 'l', 'l', 'm', 'o', 'o', 'r', ' ', 0xBA},
    {0xBA, ' ', 'W', 'e', 'n', 'd', 'r', 'i', 'l', ' ', ' ', 0xBA},
    {0xBA, ' ', ' ', 'D', 'e', 'm', 'o', ' ', ' ', ' ', ' ', 0xBA},
    {0xC8, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xBC},
}};

// Cell (r, c) of the box, in reverse video.
inline std::uint16_t box_cell(int r, int c) {
  return static_cast<std::uint16_t>(kReverse |
                                    kBox[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
}

// The display as the demo leaves it in its main loop: the pattern on rows 1-24, the status line
// on row 0 (`status` in reverse video, two blanks either side), the titled box on top at
// (box_row, box_column), the cursor hidden.
inline terminal::Picture main_picture(int box_row, int box_column, std::string_view status) {
  terminal::Picture picture;
  picture.mode = terminal::kModeColour;
  // The BIOS's hidden cursor: bit 5 of the start line.
  picture.cursor_start = terminal::kCursorHiddenBit;
  picture.cursor_end = 0;
  const auto put = [&](int row, int column, std::uint16_t cell) {
    picture.cells[static_cast<std::size_t>(row * terminal::kColumns + column)] = cell;
  };
  for (int column = 0; column < terminal::kColumns; ++column) {
    put(0, column, kNormal | ' ');
    for (int row = 1; row < terminal::kRows; ++row) {
      put(row, column, static_cast<std::uint16_t>(kNormal | (column + 0x20)));
    }
  }
  const std::string line = "  " + std::string(status) + "  ";
  for (std::size_t i = 0; i < line.size() && i < terminal::kColumns; ++i) {
    put(0, static_cast<int>(i),
        static_cast<std::uint16_t>(kReverse | static_cast<std::uint8_t>(line[i])));
  }
  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxColumns; ++c) put(box_row + r, box_column + c, box_cell(r, c));
  }
  return picture;
}

}  // namespace wendril::test::demo
