// The sixteen PC colours in each colour mode, as libvterm decodes what the presenter writes: the
// 256-colour entries stand for the colours nearest the VGA's, and every change of attributes from
// one picture to the next shows right in every mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "escape.h"
#include "look.h"
#include "palette.h"
#include "picture_check.h"
#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::Picture;

// Colour c as a foreground on row 0 and as a background on row 1 (the PC has eight of those;
// with blink off the other eight are not backgrounds).
Picture palette_picture() {
  Picture p = blank_picture();
  for (int c = 0; c < 16; ++c) {
    put(p, 0, c, static_cast<std::uint16_t>(c << 8 | 'X'));
    if (c < 8) put(p, 1, c, static_cast<std::uint16_t>(c << 12 | 0x0F00 | 'X'));
  }
  return p;
}

// The entries are chosen by the palette xterm and the terminals that copy it have (rxvt-unicode,
// VTE, konsole, kitty, alacritty; tmux passes the entry on): the real-terminal tests check the
// colours xterm shows for them. libvterm's cube and grey ramp are spaced evenly instead, yet there
// too each entry stands close to its VGA colour: far closer than the sixteen ANSI colours of most
// terminals (xterm's light grey 0xE5 for 0xAA, its blue 0xEE for 0xAA).
TEST(Palette256, EachPcColourIsAFixedEntryCloseToItsVgaColour) {
  constexpr int kMostApart = 0x22;
  PresentedTerminal t(with_colour(ColourDepth::kPalette256));
  t.show(palette_picture());
  VtermScreen& screen = t.screen();
  for (int c = 0; c < 16; ++c) {
    const TerminalColour fg = resolve_reverse(screen.cell(0, c)).fg;
    ASSERT_EQ(fg.kind, TerminalColour::Kind::kIndexed) << "colour " << c;
    // The sixteen ANSI entries are the user's to set: only the fixed ones say a colour.
    EXPECT_GE(fg.index, 16) << "colour " << c;
    const TerminalColour shown = screen.palette_rgb(fg.index);
    const TerminalColour vga = vga_colour(c);
    EXPECT_LE(std::abs(shown.red - vga.red), kMostApart) << "colour " << c;
    EXPECT_LE(std::abs(shown.green - vga.green), kMostApart) << "colour " << c;
    EXPECT_LE(std::abs(shown.blue - vga.blue), kMostApart) << "colour " << c;
    if (c < 8) {
      EXPECT_EQ(resolve_reverse(screen.cell(1, c)).bg, fg) << "colour " << c << " as background";
    }
  }
}

// The help page's headings are bright white over light grey text: in the 256-colour mode they
// stand well apart, where in most terminals' sixteen colours they are 0xE5 against 0xFF.
TEST(Palette256, LightGreyAndWhiteStandApart) {
  PresentedTerminal t(with_colour(ColourDepth::kPalette256));
  t.show(palette_picture());
  const TerminalColour grey =
      t.screen().palette_rgb(resolve_reverse(t.screen().cell(0, 7)).fg.index);
  const TerminalColour white =
      t.screen().palette_rgb(resolve_reverse(t.screen().cell(0, 15)).fg.index);
  EXPECT_GE(white.red - grey.red, 0x40);
  EXPECT_EQ(grey.red, grey.green);
  EXPECT_EQ(grey.green, grey.blue);
}

struct Mode {
  const char* name;
  ColourDepth depth;
};

constexpr std::array<Mode, 3> kModes = {{
    {"ansi16", ColourDepth::kAnsi16},
    {"truecolour", ColourDepth::kTrueColour},
    {"palette256", ColourDepth::kPalette256},
}};

class EveryMode : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(Palette, EveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Each attribute on a letter, a blank (only the background shows) and a full block (only the
// foreground shows): attribute a on row a / 32, column a % 32 * 2 (the block 8 rows below).
Picture every_attribute(std::uint8_t mode) {
  Picture p = blank_picture(mode);
  for (int a = 0; a < 256; ++a) {
    const int row = a / 32;
    const int column = (a % 32) * 2;
    const auto attribute = static_cast<std::uint16_t>(a << 8);
    put(p, row, column, static_cast<std::uint16_t>(attribute | ('A' + a % 26)));
    put(p, row, column + 1, static_cast<std::uint16_t>(attribute | 0x20));
    put(p, row + 8, column, static_cast<std::uint16_t>(attribute | 0xDB));
  }
  return p;
}

TEST_P(EveryMode, EveryAttributeShowsItsColours) {
  const Picture p = every_attribute(terminal::kModeColour);
  PresentedTerminal t(with_colour(GetParam().depth));
  t.show(p);
  EXPECT_EQ(t.differences(p), "");
}

// Pictures that change the attributes of cells in every way, one after another: each change of
// pen (from whatever the last cell drawn left) must give the right cell in libvterm.
TEST_P(EveryMode, EveryChangeOfAttributesShows) {
  std::mt19937 random(0x5EED0 + static_cast<unsigned>(GetParam().depth));
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  PresentedTerminal t(with_colour(GetParam().depth));
  Picture p = blank_picture();
  for (int frame = 0; frame < 200; ++frame) {
    for (int n = below(40) + 1; n > 0; --n) {
      const int row = below(terminal::kRows);
      const int column = below(terminal::kColumns);
      const auto attribute = static_cast<std::uint16_t>(below(256) << 8);
      for (int run = below(6) + 1; run > 0 && column + run <= terminal::kColumns; --run) {
        put(p, row, column + run - 1, static_cast<std::uint16_t>(attribute | ('a' + below(26))));
      }
    }
    t.show(p);
    ASSERT_EQ(t.differences(p), "") << "frame " << frame;
  }
}

// The monochrome display, every one of the 256 attributes on a letter, a blank and a full block,
// in libvterm: what the monochrome adapter shows for it, over a terminal of each colour depth
// (colours are never used). The named cases say the adapter's rule in its own words.
struct MonoCase {
  std::uint8_t attribute;
  bool shows;  // anything at all: non-display shows a blank, even for a full block
  bool bold, underline, reverse, blink;
};

constexpr MonoCase kMonoCases[] = {
    {0x00, false, false, false, false, false},  // non-display: 0 on 0, with or without the
    {0x08, false, false, false, false, false},  // intensity and blink bits
    {0x80, false, false, false, false, false},
    {0x88, false, false, false, false, false},
    {0x70, true, false, false, true, false},  // reverse: 0 on 7, with intensity and blink
    {0x78, true, true, false, true, false},
    {0xF0, true, false, false, true, true},
    {0xF8, true, true, false, true, true},
    {0x01, true, false, true, false, false},  // underline: foreground 1 over any background
    {0x09, true, true, true, false, false},
    {0x71, true, false, true, false, false},
    {0xC1, true, false, true, false, true},
    {0x07, true, false, false, false, false},  // normal: everything else, background ignored
    {0x77, true, false, false, false, false},  // white on white is visible text
    {0x7F, true, true, false, false, false},
    {0xF7, true, false, false, false, true},
    {0xFF, true, true, false, false, true},
    {0x10, true, false, false, false, false},  // black on a colour that is not light grey
    {0x60, true, false, false, false, false},
    {0x2C, true, true, false, false, false},
};

TEST(Monochrome, EveryAttributeShowsWhatTheMonochromeAdapterShows) {
  for (const ColourDepth depth : {ColourDepth::kAnsi16, ColourDepth::kTrueColour}) {
    const Picture p = every_attribute(terminal::kModeMonochrome);
    PresentedTerminal t(with_colour(depth));
    t.show(p);
    EXPECT_EQ(t.differences(p), "");
    for (const MonoCase& c : kMonoCases) {
      SCOPED_TRACE("attribute " + std::to_string(c.attribute));
      // Over the terminal's own colours reverse video stays a flag.
      const TerminalCell raw = t.screen().cell(8 + c.attribute / 32, (c.attribute % 32) * 2);
      EXPECT_EQ(raw.glyph, c.shows ? U'█' : U' ');
      EXPECT_EQ(raw.bold, c.bold);
      EXPECT_EQ(raw.underline, c.underline);
      EXPECT_EQ(raw.reverse, c.reverse);
      EXPECT_EQ(raw.blink, c.blink);
      EXPECT_EQ(raw.fg, TerminalColour::default_colour());
      EXPECT_EQ(raw.bg, TerminalColour::default_colour());
    }
  }
}

// The presenter prices attribute changes without building them: every price must be the size of
// what is built.
TEST_P(EveryMode, ThePriceOfEveryChangeIsItsSize) {
  using terminal::Style;
  const ColourDepth depth = GetParam().depth;
  std::vector<Style> styles;
  // Each colour value the presenter sends (dark and bright PC colours, the terminal's default)
  // and flag combinations, alone and together.
  constexpr std::array<std::uint8_t, 9> kColours = {
      terminal::kDefaultColour, 0, 1, 6, 7, 8, 9, 12, 15};
  constexpr std::array<std::uint8_t, 9> kFlags = {
      0,
      terminal::kBold,
      terminal::kUnderline,
      terminal::kBlink,
      terminal::kReverse,
      terminal::kBold | terminal::kBlink,
      terminal::kReverse | terminal::kBlink,
      terminal::kUnderline | terminal::kBold,
      terminal::kBold | terminal::kUnderline | terminal::kBlink | terminal::kReverse};
  for (const std::uint8_t fg : kColours) {
    for (const std::uint8_t bg : kColours) {
      for (const std::uint8_t flags : kFlags) styles.push_back(Style{fg, bg, flags});
    }
  }
  for (const Style to : styles) {
    terminal::EscapeBuffer reset;
    terminal::append_sgr(reset, depth, Style{}, false, to);
    ASSERT_EQ(terminal::sgr_reset_size(depth, to), reset.size());
    for (const Style from : styles) {
      terminal::EscapeBuffer change;
      terminal::append_sgr(change, depth, from, true, to);
      ASSERT_EQ(terminal::sgr_size(depth, from, to), change.size())
          << "from " << terminal::pack(from) << " to " << terminal::pack(to);
    }
  }
}

}  // namespace
}  // namespace wendril::test
