// The PC's sixteen colours on a terminal, and the attribute changes (SGR) that select them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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

// The 256-colour palette of xterm and the terminals that copy it: entries 0-15 are the ANSI
// colours, which every user may set; 16-231 a 6 x 6 x 6 cube with the levels below; 232-255 a
// ramp of greys from 8 in steps of 10. Only the cube and the ramp are the same everywhere.
inline constexpr std::array<std::uint8_t, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
inline constexpr int kFirstFixedColour = 16;
inline constexpr int kFirstGrey = 232;

[[nodiscard]] constexpr Rgb fixed_palette_colour(int index) {
  if (index >= kFirstGrey) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - kFirstGrey));
    return {grey, grey, grey};
  }
  const int cube = index - kFirstFixedColour;
  return {kCubeLevels[static_cast<std::size_t>(cube / 36)],
          kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

namespace detail {
[[nodiscard]] constexpr int square(int x) { return x * x; }
// The fixed entry (16-255) nearest to `rgb`, by squared distance; the first of equals.
[[nodiscard]] constexpr std::uint8_t nearest_fixed_colour(Rgb rgb) {
  int best = kFirstFixedColour;
  int best_distance = 1 << 30;
  for (int i = kFirstFixedColour; i <= 255; ++i) {
    const Rgb c = fixed_palette_colour(i);
    const int distance =
        square(c.red - rgb.red) + square(c.green - rgb.green) + square(c.blue - rgb.blue);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}
}  // namespace detail

// The palette entry (SGR 38;5;n / 48;5;n) of each of the sixteen PC colours: the nearest fixed
// entry to its VGA value. The ANSI sixteen are left out, since their values are the user's. The
// VGA greys have close entries in the ramp (0xAA: 248 is 0xA8; 0x55: 240 is 0x58), which the
// ANSI sixteen of most terminals do not (xterm's light grey is 0xE5, its white 0xFF).
inline constexpr std::array<std::uint8_t, 16> kPalette256OfPc = [] {
  std::array<std::uint8_t, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = detail::nearest_fixed_colour(kVgaPalette[i]);
  }
  return table;
}();

// Appends the SGR sequence that turns the pen `from` into `to`: the shorter of changing only what
// differs and resetting first. An unknown `from` (from_known false) is always reset. Appends
// nothing when the pen is already `to`.
void append_sgr(EscapeBuffer& out, ColourDepth depth, Style from, bool from_known, Style to);

// What the parameters of an attribute change cost, each with the ';' that leads or separates it:
// per colour depth, a foreground and a background of each value a colour field can hold, and per
// pair of flag sets (from, to) the flags that change.
inline constexpr std::size_t kSgrColourValues = 32;
inline constexpr std::size_t kSgrFlagValues = 16;
struct SgrSizes {
  std::array<std::uint8_t, kSgrColourValues> foreground;
  std::array<std::uint8_t, kSgrColourValues> background;
};
using SgrFlagSizes = std::array<std::array<std::uint8_t, kSgrFlagValues>, kSgrFlagValues>;
extern const std::array<SgrSizes, 3> kSgrSizes;  // [depth]
extern const SgrFlagSizes kSgrFlagSizes;

namespace detail {
// CSI and 'm'.
inline constexpr std::size_t kSgrFrame = 3;
// The parameters that change `from` into `to`, each with its ';'.
[[nodiscard]] inline std::size_t sgr_parameters(const SgrSizes& sizes, Style from, Style to) {
  return (from.fg != to.fg ? sizes.foreground[to.fg & (kSgrColourValues - 1)] : 0U) +
         (from.bg != to.bg ? sizes.background[to.bg & (kSgrColourValues - 1)] : 0U) +
         kSgrFlagSizes[from.flags & 0x0FU][to.flags & 0x0FU];
}
[[nodiscard]] inline const SgrSizes& sgr_sizes(ColourDepth depth) {
  return kSgrSizes[static_cast<std::size_t>(depth)];
}
}  // namespace detail

// The size of the reset to `to`: CSI, ';' before each parameter of `to`, 'm'.
[[nodiscard]] inline std::size_t sgr_reset_size(ColourDepth depth, Style to) {
  return detail::kSgrFrame + detail::sgr_parameters(detail::sgr_sizes(depth), Style{}, to);
}

// The size of what append_sgr appends for a known `from`, without building it: the shorter of
// the change (CSI, the parameters that differ, 'm') and the reset.
[[nodiscard]] inline std::size_t sgr_size(ColourDepth depth, Style from, Style to) {
  if (from == to) return 0;
  const std::size_t change = detail::sgr_parameters(detail::sgr_sizes(depth), from, to);
  // A change leaves out the first parameter's ';'; with nothing to change it is CSI m.
  if (change == 0) return detail::kSgrFrame;
  return std::min(detail::kSgrFrame - 1 + change, sgr_reset_size(depth, to));
}

}  // namespace wendril::terminal
