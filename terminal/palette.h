// The PC's sixteen colours on a terminal, and the attribute changes (SGR) that select them.
#pragma once

#include <array>
#include <cstdint>

#include "escape.h"
#include "look.h"
#include "wendril/terminal/presenter.h"

namespace wendril::terminal {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The VGA's default palette for the sixteen text colours, in PC colour order.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The PC numbers its colours blue-green-red (bit 0 blue), ANSI red-green-blue (bit 0 red): the
// ANSI colour number (SGR 30 + n, 40 + n) of each of the eight PC colours. The bright eight are
// the same with 90 + n.
inline constexpr std::array<std::uint8_t, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Appends the SGR sequence that turns the pen `from` into `to`: the shorter of changing only what
// differs and resetting first. An unknown `from` (from_known false) is always reset. Appends
// nothing when the pen is already `to`.
void append_sgr(EscapeBuffer& out, ColourDepth depth, Style from, bool from_known, Style to);

}  // namespace wendril::terminal
