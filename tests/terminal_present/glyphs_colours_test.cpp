// Every character and every attribute, as libvterm decodes them from the presenter's bytes.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>

#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::Picture;
using terminal::TerminalFeatures;

// One way to run the picture tests: `depth` reaches the terminal through with_colour(), `mode`
// goes into the picture's own video mode. The two are independent.
struct Setup {
  const char* name;
  ColourDepth depth;
  std::uint8_t mode;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's raw bytes.
void PrintTo(const Setup& c, std::ostream* os) { *os << c.name; }

// Both modes crossed with both depths, so monochrome is also drawn on a terminal that could show
// colours.
constexpr std::array<Setup, 4> kSetups = {{
    {"ansi16", ColourDepth::kAnsi16, kModeColour},
    {"truecolour", ColourDepth::kTrueColour, kModeColour},
    {"mono", ColourDepth::kAnsi16, kModeMonochrome},
    {"mono_on_truecolour", ColourDepth::kTrueColour, kModeMonochrome},
}};

class EverySetup : public ::testing::TestWithParam<Setup> {};

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Presenter, EverySetup, ::testing::ValuesIn(kSetups),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_P(EverySetup, EveryCharacterShowsItsGlyph) {
  Picture p = blank_picture(GetParam().mode);
  // 32 codes to a row, in the even columns, so each glyph has a blank on its right: code 0xDB
  // (219) lands on row 6, column 54.
  for (int code = 0; code < 256; ++code) {
    put(p, code / 32, (code % 32) * 2, static_cast<std::uint16_t>(0x0700 | code));
  }
  PresentedTerminal t(with_colour(GetParam().depth));
  t.show(p);
  EXPECT_EQ(t.differences(p), "");
}

// Each attribute on letters, on blanks (where only the background shows) and on a full block
// (where only the foreground shows).
TEST_P(EverySetup, EveryAttributeShowsAsOnThePc) {
  Picture p = blank_picture(GetParam().mode);
  // Three bands of eight rows, one place in each per attribute. Attribute 0x9C (156) puts 'A' at
  // (4, 56) with a space beside it, the full block at (12, 56) and code 0x00 at (20, 57); row 24
  // stays blank.
  for (int a = 0; a < 256; ++a) {
    const int row = a / 32;
    const int column = (a % 32) * 2;
    const auto attribute = static_cast<std::uint16_t>(a << 8);
    put(p, row, column, static_cast<std::uint16_t>(attribute | ('A' + a % 26)));
    put(p, row, column + 1, static_cast<std::uint16_t>(attribute | 0x20));
    put(p, row + 8, column, static_cast<std::uint16_t>(attribute | 0xDB));
    // Code 0x00 is a second kind of blank, which must show its background just as the space does.
    put(p, row + 16, column + 1, static_cast<std::uint16_t>(attribute | 0x00));
  }
  PresentedTerminal t(with_colour(GetParam().depth));
  t.show(p);
  EXPECT_EQ(t.differences(p), "");
}

struct KnownGlyph {
  std::uint8_t code;
  char32_t glyph;
};

// A few code points written out, so that the glyph table itself is checked end to end.
constexpr std::array<KnownGlyph, 12> kKnownGlyphs = {{
    {0x00, U' '},
    {0x01, U'\u263A'},
    {0x0A, U'\u25D9'},
    {0x1B, U'\u2190'},
    {0x20, U' '},
    {0x41, U'A'},
    {0x7F, U'\u2302'},
    {0xB0, U'\u2591'},
    {0xC9, U'\u2554'},
    {0xDB, U'\u2588'},
    {0xE1, U'\u00DF'},
    {0xFF, U'\u00A0'},
}};

TEST(Glyphs, KnownCodePoints) {
  Picture p = blank_picture();
  for (std::size_t i = 0; i < kKnownGlyphs.size(); ++i) {
    put(p, 3, static_cast<int>(i), static_cast<std::uint16_t>(0x0700 | kKnownGlyphs[i].code));
  }
  PresentedTerminal t(TerminalFeatures{});
  t.show(p);
  for (std::size_t i = 0; i < kKnownGlyphs.size(); ++i) {
    // Compared with the code point written in the table above, not through differences().
    EXPECT_EQ(t.screen().cell(3, static_cast<int>(i)).glyph, kKnownGlyphs[i].glyph)
        << "code " << static_cast<int>(kKnownGlyphs[i].code);
  }
}

// What one PC colour number must become at each depth: `ansi_index` for 16 colours, `rgb` for true
// colour.
struct PaletteEntry {
  int colour;
  std::uint8_t ansi_index;  // the terminal palette entry of the ANSI colour
  TerminalColour rgb;
};

// The PC has blue in bit 0 and red in bit 2, ANSI the other way round, so those bits swap and the
// intensity bit stays: 1 becomes 4, 11 (1011) becomes 14 (1110). In RGB a set bit gives 0xAA and
// intensity adds 0x55 to all three; colour 6 is the exception, its green 0x55 making it brown.
constexpr std::array<PaletteEntry, 16> kPalette = {{
    {0, 0, {TerminalColour::Kind::kRgb, 0, 0x00, 0x00, 0x00}},
    {1, 4, {TerminalColour::Kind::kRgb, 0, 0x00, 0x00, 0xAA}},
    {2, 2, {TerminalColour::Kind::kRgb, 0, 0x00, 0xAA, 0x00}},
    {3, 6, {TerminalColour::Kind::kRgb, 0, 0x00, 0xAA, 0xAA}},
    {4, 1, {TerminalColour::Kind::kRgb, 0, 0xAA, 0x00, 0x00}},
    {5, 5, {TerminalColour::Kind::kRgb, 0, 0xAA, 0x00, 0xAA}},
    {6, 3, {TerminalColour::Kind::kRgb, 0, 0xAA, 0x55, 0x00}},
    {7, 7, {TerminalColour::Kind::kRgb, 0, 0xAA, 0xAA, 0xAA}},
    {8, 8, {TerminalColour::Kind::kRgb, 0, 0x55, 0x55, 0x55}},
    {9, 12, {TerminalColour::Kind::kRgb, 0, 0x55, 0x55, 0xFF}},
    {10, 10, {TerminalColour::Kind::kRgb, 0, 0x55, 0xFF, 0x55}},
    {11, 14, {TerminalColour::Kind::kRgb, 0, 0x55, 0xFF, 0xFF}},
    {12, 9, {TerminalColour::Kind::kRgb, 0, 0xFF, 0x55, 0x55}},
    {13, 13, {TerminalColour::Kind::kRgb, 0, 0xFF, 0x55, 0xFF}},
    {14, 11, {TerminalColour::Kind::kRgb, 0, 0xFF, 0xFF, 0x55}},
    {15, 15, {TerminalColour::Kind::kRgb, 0, 0xFF, 0xFF, 0xFF}},
}};

// Colour c as a foreground on row 0 and, for the eight that can be, as a background on row 1.
Picture palette_picture() {
  Picture p = blank_picture();
  for (const PaletteEntry& e : kPalette) {
    // The colour number is also the column, which is how the tests find the cell again. Colour 4
    // gives 0x0458 here and 0x4F58 on row 1.
    put(p, 0, e.colour, static_cast<std::uint16_t>(e.colour << 8 | 'X'));
    // A background has only three bits: 8 << 12 would set the top bit, which is blink in colour
    // mode.
    if (e.colour < 8)
      put(p, 1, e.colour, static_cast<std::uint16_t>((e.colour << 12) | 0x0F00 | 'X'));
  }
  return p;
}

TEST(Palette, TrueColourIsTheVgaPalette) {
  PresentedTerminal t(with_colour(ColourDepth::kTrueColour));
  t.show(palette_picture());
  for (const PaletteEntry& e : kPalette) {
    // Reverse video is resolved first, so the check is on the colours seen, whichever way round
    // they were sent.
    EXPECT_EQ(resolve_reverse(t.screen().cell(0, e.colour)).fg, e.rgb) << "colour " << e.colour;
    if (e.colour < 8) {
      EXPECT_EQ(resolve_reverse(t.screen().cell(1, e.colour)).bg, e.rgb) << "colour " << e.colour;
    }
  }
}

TEST(Palette, AnsiColoursPutRedAndBlueInTheirOwnOrderAndIntensityBright) {
  PresentedTerminal t(with_colour(ColourDepth::kAnsi16));
  t.show(palette_picture());
  for (const PaletteEntry& e : kPalette) {
    const TerminalCell fg_cell = resolve_reverse(t.screen().cell(0, e.colour));
    EXPECT_EQ(fg_cell.fg, TerminalColour::indexed(e.ansi_index)) << "colour " << e.colour;
    // Many terminals brighten bold text, so a bold cell could look right while its colour index
    // was wrong.
    EXPECT_FALSE(fg_cell.bold) << "intensity is a bright colour, not bold";
    if (e.colour < 8) {
      EXPECT_EQ(resolve_reverse(t.screen().cell(1, e.colour)).bg,
                TerminalColour::indexed(e.ansi_index))
          << "colour " << e.colour;
    }
  }
}

TEST(Palette, BlinkBitBlinksInColour) {
  Picture p = blank_picture();
  // Attribute 0x8F is blink, background 0 and foreground 15. The next cell differs only in the
  // blink bit, so blink must also be turned off again between them.
  put(p, 0, 0, 0x8F41);
  put(p, 0, 1, 0x0F41);
  PresentedTerminal t(with_colour(ColourDepth::kAnsi16));
  t.show(p);
  EXPECT_TRUE(t.screen().cell(0, 0).blink);
  EXPECT_FALSE(t.screen().cell(0, 1).blink);
  EXPECT_EQ(resolve_reverse(t.screen().cell(0, 0)).fg, TerminalColour::indexed(15));
  // The top bit must not turn the background into bright colour 8.
  EXPECT_EQ(resolve_reverse(t.screen().cell(0, 0)).bg, TerminalColour::indexed(0));
}

// How one attribute must look on a monochrome display, as the flags of the terminal cell.
struct MonoSight {
  std::uint8_t attribute;
  bool shows_glyph;
  bool bold;
  bool underline;
  bool reverse;
  bool blink;
};

// Reverse needs background 7 with the foreground's low three bits 0, so 0x78 is reversed but 0x71
// is not. With both of those zero the cell is invisible, and intensity or blink (0x08, 0x80) then
// adds nothing.
constexpr std::array<MonoSight, 14> kMonoSights = {{
    {0x07, true, false, false, false, false},
    {0x0F, true, true, false, false, false},
    {0x01, true, false, true, false, false},
    {0x09, true, true, true, false, false},
    {0x70, true, false, false, true, false},
    {0x78, true, true, false, true, false},
    {0xF0, true, false, false, true, true},
    {0x87, true, false, false, false, true},
    {0x00, false, false, false, false, false},
    {0x08, false, false, false, false, false},
    {0x80, false, false, false, false, false},
    {0x17, true, false, false, false, false},  // colours mean nothing on a monochrome display
    {0x71, true, false, true, false, false},   // foreground 1 underlines over any background
    {0x02, true, false, false, false, false},
}};

TEST(Monochrome, AttributesAreIntensityUnderlineReverseBlinkAndInvisible) {
  Picture p = blank_picture(kModeMonochrome);
  for (std::size_t i = 0; i < kMonoSights.size(); ++i) {
    // The cells are neighbours, so an attribute left on from one would show up in the next.
    put(p, 2, static_cast<int>(i), static_cast<std::uint16_t>(kMonoSights[i].attribute << 8 | 'M'));
  }
  PresentedTerminal t(with_colour(ColourDepth::kTrueColour));
  const std::string out = t.show(p);
  for (std::size_t i = 0; i < kMonoSights.size(); ++i) {
    const MonoSight& s = kMonoSights[i];
    const TerminalCell c = t.screen().cell(2, static_cast<int>(i));
    SCOPED_TRACE("attribute " + std::to_string(s.attribute));
    // An invisible cell is expected as a space, not as an 'M' in hidden colours.
    EXPECT_EQ(c.glyph, s.shows_glyph ? U'M' : U' ');
    EXPECT_EQ(c.bold, s.bold);
    EXPECT_EQ(c.underline, s.underline);
    // Read unresolved, unlike in the palette tests: here reverse is itself the expected result,
    // over default colours.
    EXPECT_EQ(c.reverse, s.reverse);
    EXPECT_EQ(c.blink, s.blink);
    EXPECT_EQ(c.fg, TerminalColour::default_colour());
    EXPECT_EQ(c.bg, TerminalColour::default_colour());
  }
  // Not one colour is set: a monochrome picture keeps the terminal's own colours.
  const std::set<std::string> allowed = {"", "0", "1", "22", "4", "24", "5", "25", "7", "27"};
  // The bytes are checked as well as the cells, since a colour set and then reset before any glyph
  // would leave no trace on the screen. The allowed parameters are the reset (empty or 0) and
  // bold, underline, blink and reverse, each with its off code.
  for (const std::string& parameter : sgr_parameters(out)) {
    EXPECT_TRUE(allowed.count(parameter) == 1) << "SGR parameter " << parameter;
  }
}

}  // namespace
}  // namespace wendril::test
