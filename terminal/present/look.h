// How a PC cell looks on a terminal: its glyph and its style (colours and attributes), packed
// into one number, so that "does the terminal already show this cell right?" is one compare.
#pragma once

#include <array>
#include <cstdint>

namespace wendril::terminal {

// A colour value 0-15 is a PC colour; this one is the terminal's own default (SGR 39 / 49).
inline constexpr std::uint8_t kDefaultColour = 16;

// Attribute flags of a terminal cell, as SGR sets them.
inline constexpr std::uint8_t kBold = 0x01;
inline constexpr std::uint8_t kUnderline = 0x02;
inline constexpr std::uint8_t kBlink = 0x04;
inline constexpr std::uint8_t kReverse = 0x08;

// What a terminal cell shows besides its glyph; also what the terminal draws with (its pen).
struct Style {
  std::uint8_t fg = kDefaultColour;
  std::uint8_t bg = kDefaultColour;
  std::uint8_t flags = 0;
  friend constexpr bool operator==(Style, Style) = default;
};

// Reverse video over two explicit colours is the same sight as the two colours swapped, so a
// pen with reverse can draw a cell that asks for no reverse (and the other way round).
[[nodiscard]] constexpr Style canonical(Style s) {
  if ((s.flags & kReverse) != 0 && s.fg != kDefaultColour && s.bg != kDefaultColour) {
    return Style{s.bg, s.fg, static_cast<std::uint8_t>(s.flags & ~kReverse)};
  }
  return s;
}

// A style packed into one number: five bits a colour (0-15 and the default), four of flags.
inline constexpr unsigned kColourBits = 5;
inline constexpr unsigned kFlagBits = 4;
inline constexpr unsigned kPackedStyleBits = 2 * kColourBits + kFlagBits;
static_assert(kDefaultColour < (1U << kColourBits), "a colour field holds every colour");
static_assert(((kBold | kUnderline | kBlink | kReverse) >> kFlagBits) == 0,
              "the flag field holds every flag");
// A look keeps the glyph in its low byte, the style above it, and one bit on top for tables.
static_assert(8 + kPackedStyleBits < 31, "a packed style fits a look");

[[nodiscard]] constexpr std::uint32_t pack(Style s) {
  return static_cast<std::uint32_t>(s.fg) | static_cast<std::uint32_t>(s.bg) << kColourBits |
         static_cast<std::uint32_t>(s.flags) << (2 * kColourBits);
}
[[nodiscard]] constexpr Style unpack(std::uint32_t code) {
  constexpr std::uint32_t kColourMask = (1U << kColourBits) - 1;
  return Style{static_cast<std::uint8_t>(code & kColourMask),
               static_cast<std::uint8_t>(code >> kColourBits & kColourMask),
               static_cast<std::uint8_t>(code >> (2 * kColourBits) & ((1U << kFlagBits) - 1))};
}

// A look: the code page 437 character drawn (0x00 already folded into 0x20) in the low byte,
// the canonical style above it. Two cells that look alike have equal looks.
using Look = std::uint32_t;
inline constexpr std::uint8_t kBlank = 0x20;

[[nodiscard]] constexpr Look make_look(std::uint8_t glyph, Style style) {
  return static_cast<Look>(glyph) | pack(canonical(style)) << 8U;
}
[[nodiscard]] constexpr std::uint8_t look_glyph(Look look) {
  return static_cast<std::uint8_t>(look & 0xFFU);
}
[[nodiscard]] constexpr Style look_style(Look look) { return unpack(look >> 8U); }

// The looks of the 256 attributes in one video mode, glyph bits left 0. An entry with
// kHidesGlyph set shows a blank whatever the character.
using AttributeLooks = std::array<Look, 256>;
inline constexpr Look kHidesGlyph = 0x80000000U;

// The table for video mode 3 or 7; any mode other than 7 is taken as colour text.
[[nodiscard]] const AttributeLooks& attribute_looks(std::uint8_t mode);

// The look of a display-memory cell (character low byte, attribute high byte).
[[nodiscard]] inline Look look_from(const AttributeLooks& looks, std::uint16_t cell) {
  const Look entry = looks[cell >> 8U];
  if ((entry & kHidesGlyph) != 0) return (entry & ~kHidesGlyph) | kBlank;
  const auto character = static_cast<std::uint8_t>(cell & 0xFFU);
  return entry | (character == 0 ? kBlank : character);  // code 0 is drawn empty
}

// What a cleared terminal shows everywhere: blanks in the default colours.
inline constexpr Look kClearedLook = make_look(kBlank, Style{});

}  // namespace wendril::terminal
