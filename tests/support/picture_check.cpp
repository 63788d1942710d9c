#include "picture_check.h"

#include <array>

#include "wendril/terminal/cp437.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;

// Channels are 0 to 255; arithmetic on them promotes to int, so differences may go negative.
struct Rgb {
  std::uint8_t r, g, b;
};

// The VGA text palette, PC colour order.
constexpr std::array<Rgb, 16> kVga = {{{0x00, 0x00, 0x00},
                                       {0x00, 0x00, 0xAA},
                                       {0x00, 0xAA, 0x00},
                                       {0x00, 0xAA, 0xAA},
                                       {0xAA, 0x00, 0x00},
                                       {0xAA, 0x00, 0xAA},
                                       {0xAA, 0x55, 0x00},
                                       {0xAA, 0xAA, 0xAA},
                                       {0x55, 0x55, 0x55},
                                       {0x55, 0x55, 0xFF},
                                       {0x55, 0xFF, 0x55},
                                       {0x55, 0xFF, 0xFF},
                                       {0xFF, 0x55, 0x55},
                                       {0xFF, 0x55, 0xFF},
                                       {0xFF, 0xFF, 0x55},
                                       {0xFF, 0xFF, 0xFF}}};

// The terminal palette index of each PC colour: ANSI puts red at bit 0, the PC blue.
constexpr std::array<std::uint8_t, 16> kAnsiIndex = {0, 4,  2,  6,  1, 5,  3,  7,
                                                     8, 12, 10, 14, 9, 13, 11, 15};

// The entry of the 256-colour palette's fixed colours (16-231 the 6 x 6 x 6 cube of levels 0, 95,
// 135, 175, 215, 255; 232-255 the greys 8, 18, ... 238) nearest each VGA colour above, worked out
// by hand: 0x00 is level 0, 0xAA nearest 175, 0x55 nearest 95, 0xFF 255, so a colour (r, g, b) of
// levels is 16 + 36 r + 6 g + b; but the two greys lie nearer the grey ramp (0x55 to 88, entry 240;
// 0xAA to 168, entry 248) than the cube. Written out rather than computed, so that the checks do
// not share the presenter's rule.
constexpr std::array<std::uint8_t, 16> kNearestFixedEntry = {
    16,   // black       (0, 0, 0)
    19,   // blue        (0, 0, 175)
    34,   // green       (0, 175, 0)
    37,   // cyan        (0, 175, 175)
    124,  // red         (175, 0, 0)
    127,  // magenta     (175, 0, 175)
    130,  // brown       (175, 95, 0)
    248,  // light grey  (168, 168, 168)
    240,  // dark grey   (88, 88, 88)
    63,   // light blue  (95, 95, 255)
    83,   // light green (95, 255, 95)
    87,   // light cyan  (95, 255, 255)
    203,  // light red   (255, 95, 95)
    207,  // pink        (255, 95, 255)
    227,  // yellow      (255, 255, 95)
    231,  // white       (255, 255, 255)
};

TerminalColour colour(ColourDepth depth, int pc_colour) {
  const auto i = static_cast<std::size_t>(pc_colour);
  if (depth == ColourDepth::kTrueColour)
    return TerminalColour::rgb(kVga[i].r, kVga[i].g, kVga[i].b);
  if (depth == ColourDepth::kPalette256) return TerminalColour::indexed(kNearestFixedEntry[i]);
  return TerminalColour::indexed(kAnsiIndex[i]);
}

}  // namespace

TerminalColour vga_colour(int pc_colour) {
  const Rgb& c = kVga[static_cast<std::size_t>(pc_colour)];
  return TerminalColour::rgb(c.r, c.g, c.b);
}

TerminalCell expected_cell(std::uint8_t mode, ColourDepth depth, std::uint16_t cell) {
  const auto character = static_cast<std::uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<std::uint8_t>(cell >> 8);
  const int fg = attribute & 0x07;
  const int bg = (attribute >> 4) & 0x07;
  const bool intense = (attribute & 0x08) != 0;
  const bool blink = (attribute & 0x80) != 0;
  TerminalCell expected;
  expected.glyph = terminal::cp437_to_unicode(character);
  if (mode == terminal::kModeMonochrome) {
    if (fg == 0 && bg == 0) return TerminalCell{};  // shows nothing
    expected.bold = intense;
    expected.blink = blink;
    // The monochrome adapter's decoder: the background counts only for reverse video (0 on 7);
    // foreground 1 underlines over any background; anything else is normal text.
    expected.underline = fg == 1;
    expected.reverse = fg == 0 && bg == 7;
    return expected;
  }
  expected.fg = colour(depth, fg + (intense ? 8 : 0));
  expected.bg = colour(depth, bg);
  expected.blink = blink;
  return expected;
}

CursorShape expected_cursor_shape(const terminal::Picture& picture) {
  const int lines = picture.mode == terminal::kModeMonochrome ? 14 : 8;
  // Only the low five bits are a scan line number; the rest must not enter the comparison below.
  const int start = picture.cursor_start & 0x1F;
  const int end = picture.cursor_end & 0x1F;
  int covered = 0;
  for (int line = 0; line < lines; ++line) {
    const bool in = start <= end ? (line >= start && line <= end) : (line >= start || line <= end);
    if (in) ++covered;
  }
  // Exactly half is still an underline: 4 of 8 lines gives 8 > 8, which is false.
  return covered * 2 > lines ? CursorShape::kBlock : CursorShape::kUnderline;
}

bool expected_cursor_visible(const terminal::Picture& picture) {
  return picture.cursor_visible() && picture.cursor_row < terminal::kRows &&
         picture.cursor_column < terminal::kColumns;
}

std::string compare_screen(const VtermScreen& screen, const terminal::Picture& picture,
                           const terminal::TerminalFeatures& features) {
  std::string report;
  int differences = 0;
  for (int row = 0; row < terminal::kRows; ++row) {
    for (int column = 0; column < terminal::kColumns; ++column) {
      const TerminalCell want =
          expected_cell(picture.mode, features.colour, picture.at(row, column));
      // Only the screen's side needs resolving; want is compared just as expected_cell built it.
      const TerminalCell got = resolve_reverse(screen.cell(row, column));
      if (want == got) continue;
      // Counting continues after the fifth description, so seven differences give five cell lines
      // and then "7 cells differ".
      if (++differences <= 5) {
        report += "cell (" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                  to_string(got) + ", wanted " + to_string(want) + "\n";
      }
    }
  }
  if (differences > 5) report += std::to_string(differences) + " cells differ\n";
  const bool visible = expected_cursor_visible(picture);
  if (screen.cursor_visible() != visible) {
    report += std::string("cursor ") + (screen.cursor_visible() ? "shown" : "hidden") +
              ", wanted " + (visible ? "shown" : "hidden") + "\n";
  }
  // Place and shape matter only when the picture's cursor should show; a hidden one may be left
  // anywhere.
  if (visible && (screen.cursor_row() != picture.cursor_row ||
                  screen.cursor_column() != picture.cursor_column)) {
    report += "cursor at (" + std::to_string(screen.cursor_row()) + "," +
              std::to_string(screen.cursor_column()) + "), wanted (" +
              std::to_string(picture.cursor_row) + "," + std::to_string(picture.cursor_column) +
              ")\n";
  }
  if (visible && features.cursor_shape && screen.cursor_shape() != expected_cursor_shape(picture)) {
    report += "cursor shape differs\n";
  }
  return report;
}

}  // namespace wendril::test
