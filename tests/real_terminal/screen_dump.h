// A terminal emulator's screen as the emulator itself tells it (xterm's XHTML screen dump and its
// printed screen, urxvt's dump through the extension beside this file), and what it must show
// for a PC picture. Colours
// are compared as the RGB the emulator shows, so that every colour mode is judged by what a user
// sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test::x11 {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours the tests give the emulators: palette entries 0-15 are xterm's own defaults, set
// explicitly so that no resource file on the machine changes them; 16-255 the standard colour
// cube and grey ramp that xterm and urxvt both have. The default colours are light grey on black.
[[nodiscard]] Rgb palette_colour(int index);
inline constexpr Rgb kDefaultForeground{0xE5, 0xE5, 0xE5};
inline constexpr Rgb kDefaultBackground{0x00, 0x00, 0x00};
// The resources that set them, "name: value" each (color0 ... color15, foreground, background).
[[nodiscard]] std::vector<std::string> colour_resources();

struct DumpCell {
  char32_t glyph = U' ';
  Rgb fg = kDefaultForeground;  // reverse video already resolved
  Rgb bg = kDefaultBackground;
  bool bold = false;
  bool underline = false;
  friend bool operator==(const DumpCell&, const DumpCell&) = default;
};

std::string to_string(const DumpCell& cell);

struct ScreenDump {
  std::vector<std::vector<DumpCell>> rows;
  // Places outside what was dumped read as a default blank.
  [[nodiscard]] DumpCell at(int row, int column) const;
  // The glyphs of a row in UTF-8.
  [[nodiscard]] std::string row_text(int row) const;
};

// xterm's dump-html output; nullopt when it is not a whole dump. It holds only the rows of the
// scrolling region, which a program may leave set.
[[nodiscard]] std::optional<ScreenDump> parse_xterm_html(std::string_view text);
// xterm's printed screen (print-everything, attributes and colours as SGR): all 25 rows, but
// where the attributes change to none, xterm prints no change. nullopt when it is not whole.
[[nodiscard]] std::optional<ScreenDump> parse_xterm_print(std::string_view text);
// The screen from both: the XHTML dump's rows where they lie, found among the printed ones by
// their glyphs, and the printed rows outside the scrolling region. nullopt where the XHTML rows
// are not among the printed ones (the two taken at different moments).
[[nodiscard]] std::optional<ScreenDump> merge_xterm_dumps(const ScreenDump& html,
                                                          const ScreenDump& printed);
// The urxvt extension's output: one line per row, each cell "codepoint:fg:bg:flags" (hex code
// point, urxvt's colour numbers, flags bold 1, underline 2, reverse 4), ended by a line "end";
// nullopt when it is not whole.
[[nodiscard]] std::optional<ScreenDump> parse_urxvt_dump(std::string_view text);

// What the emulator must show for one display-memory cell in `mode` with colours of `depth`.
[[nodiscard]] DumpCell expected_dump_cell(std::uint8_t mode, terminal::ColourDepth depth,
                                          std::uint16_t cell);

// Empty when the dump shows every cell of the picture's 80 x 25 area; else the first
// differences and the rows' text.
[[nodiscard]] std::string compare_dump(const ScreenDump& dump, const terminal::Picture& picture,
                                       terminal::ColourDepth depth);

}  // namespace wendril::test::x11
