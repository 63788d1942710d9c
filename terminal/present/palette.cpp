/*
 * Writes the SGR sequence that takes a terminal's pen from one style to another, and tabulates at
 * compile time what each parameter costs in bytes. append_sgr compares prices read from those
 * tables, then has add_changes write either just the differences or everything that differs from
 * the plain style after a reset. The sizing functions mirror the writing ones, so colour_size must
 * count exactly what add_colour writes plus one ';'. A change to one side alone makes the prices,
 * and the choices resting on them, wrong.
 */
#include "palette.h"

#include <cstddef>

namespace wendril::terminal {
namespace {

struct FlagParameter {
  std::uint8_t flag;
  std::string_view on;
  std::string_view off;
};

// Both add_changes and flag_sizes walk this table, so the flag codes written and the sizes counted
// cannot drift apart.
constexpr std::array<FlagParameter, 4> kFlagParameters = {{
    {kBold, "1", "22"},
    {kUnderline, "4", "24"},
    {kBlink, "5", "25"},
    {kReverse, "7", "27"},
}};

void add_colour(EscapeBuffer& out, ColourDepth depth, std::uint8_t colour, bool background) {
  if (colour == kDefaultColour) {
    out.add(background ? "49" : "39");
    return;
  }
  if (depth == ColourDepth::kTrueColour) {
    const Rgb& rgb = kVgaPalette[colour & 0x0FU];
    out.add(background ? "48;2;" : "38;2;");
    out.add_number(rgb.red);
    out.add(';');
    out.add_number(rgb.green);
    out.add(';');
    out.add_number(rgb.blue);
    return;
  }
  if (depth == ColourDepth::kPalette256) {
    out.add(background ? "48;5;" : "38;5;");
    out.add_number(kPalette256OfPc[colour & 0x0FU]);
    return;
  }
  // Background 9 gives "10" then '4', that is 104; foreground 12 gives '9' then '1', that is 91.
  const bool bright = colour >= 8;
  if (background) {
    out.add(bright ? "10" : "4");
  } else {
    out.add(bright ? '9' : '3');
  }
  out.add(static_cast<char>('0' + kAnsiOfPc[colour & 0x07U]));
}

// The parameters that change `from` into `to`, each preceded by ';' when `lead` is set or when
// it is not the first.
void add_changes(EscapeBuffer& out, ColourDepth depth, Style from, Style to, bool lead) {
  bool separate = lead;
  const auto next = [&] {
    if (separate) out.add(';');
    separate = true;
  };
  if (from.fg != to.fg) {
    next();
    add_colour(out, depth, to.fg, false);
  }
  if (from.bg != to.bg) {
    next();
    add_colour(out, depth, to.bg, true);
  }
  for (const FlagParameter& p : kFlagParameters) {
    const bool was = (from.flags & p.flag) != 0;
    const bool is = (to.flags & p.flag) != 0;
    if (was != is) {
      next();
      out.add(is ? p.on : p.off);
    }
  }
}

// A colour parameter with the ';' before it.
constexpr std::size_t colour_size(ColourDepth depth, std::size_t colour, bool background) {
  if (colour == kDefaultColour) return 3;  // ;39 ;49
  if (depth == ColourDepth::kTrueColour) {
    const Rgb& rgb = kVgaPalette[colour & 0x0FU];
    // The 6 is ";38;2;" or ";48;2;". Light grey, 170;170;170, comes to 6 + 3 + 1 + 3 + 1 + 3 = 17.
    return static_cast<std::size_t>(6 + digit_count(rgb.red) + 1 + digit_count(rgb.green) + 1 +
                                    digit_count(rgb.blue));
  }
  if (depth == ColourDepth::kPalette256) {
    // ;38;5;n ;48;5;n
    return static_cast<std::size_t>(6 + digit_count(kPalette256OfPc[colour & 0x0FU]));
  }
  return background && colour >= 8 ? 4 : 3;  // ;10n for a bright background, else ;3n ;9n ;4n
}

constexpr SgrSizes sgr_sizes_of(ColourDepth depth) {
  SgrSizes sizes{};
  // Fills every index the header's mask can yield, so the lookup needs no bounds check.
  for (std::size_t c = 0; c < kSgrColourValues; ++c) {
    sizes.foreground[c] = static_cast<std::uint8_t>(colour_size(depth, c, false));
    sizes.background[c] = static_cast<std::uint8_t>(colour_size(depth, c, true));
  }
  return sizes;
}

constexpr SgrFlagSizes flag_sizes() {
  SgrFlagSizes sizes{};
  for (std::size_t from = 0; from < kSgrFlagValues; ++from) {
    for (std::size_t to = 0; to < kSgrFlagValues; ++to) {
      std::size_t size = 0;
      for (const FlagParameter& p : kFlagParameters) {
        const bool was = (from & p.flag) != 0;
        const bool is = (to & p.flag) != 0;
        // From bold alone to reverse alone is ";22;7", 3 + 2 = 5 bytes.
        if (was != is) size += 1 + (is ? p.on.size() : p.off.size());
      }
      sizes[from][to] = static_cast<std::uint8_t>(size);
    }
  }
  return sizes;
}

}  // namespace

// In the order of ColourDepth.
constinit const std::array<SgrSizes, 3> kSgrSizes = {sgr_sizes_of(ColourDepth::kAnsi16),
                                                     sgr_sizes_of(ColourDepth::kTrueColour),
                                                     sgr_sizes_of(ColourDepth::kPalette256)};
constinit const SgrFlagSizes kSgrFlagSizes = flag_sizes();

void append_sgr(EscapeBuffer& out, ColourDepth depth, Style from, bool from_known, Style to) {
  if (from_known && from == to) return;
  out.add("\x1b[");
  // Strictly less, so a tie goes to the reset. From bold alone to the plain style, the change "CSI
  // 22 m" takes 5 bytes and the bare "CSI m" 3, so neither branch adds a parameter.
  if (from_known && sgr_size(depth, from, to) < sgr_reset_size(depth, to)) {
    add_changes(out, depth, from, to, false);
  } else if (to != Style{}) {
    // Reset first: an empty first parameter is SGR 0, so "CSI ; 7 m" is reset then reverse.
    add_changes(out, depth, Style{}, to, true);
  }
  out.add('m');
}

}  // namespace wendril::terminal
