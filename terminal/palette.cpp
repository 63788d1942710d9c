/*
 * Builds the escape sequence that takes the terminal's pen from one style to another. append_sgr
 * writes up to two candidates into scratch buffers, one starting from a reset and one from the
 * current pen, and copies the shorter to the output. Both take their parameters from add_changes,
 * which leaves colours to add_colour.
 */
#include "palette.h"

namespace wendril::terminal {
namespace {

struct FlagParameter {
  std::uint8_t flag;
  std::string_view on;
  std::string_view off;
};

constexpr std::array<FlagParameter, 4> kFlagParameters = {{
    {kBold, "1", "22"},
    {kUnderline, "4", "24"},
    {kBlink, "5", "25"},
    {kReverse, "7", "27"},
}};

void add_colour(EscapeBuffer& out, ColourDepth depth, std::uint8_t colour, bool background) {
  // Tested before the masks below, which would fold the default into one of the sixteen colours.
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
  // Background 12 is bright: "10" and then kAnsiOfPc[4] = 1 make 101; as a foreground it makes 91.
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

}  // namespace

void append_sgr(EscapeBuffer& out, ColourDepth depth, Style from, bool from_known, Style to) {
  if (from_known && from == to) return;
  // Reset first: an empty first parameter is SGR 0, so "CSI ; 7 m" is reset then reverse.
  EscapeBuffer reset;
  reset.add("\x1b[");
  if (to != Style{}) add_changes(reset, depth, Style{}, to, true);
  reset.add('m');
  if (from_known) {
    EscapeBuffer change;
    change.add("\x1b[");
    // Equal pens have returned above: with no parameters this would be a reset.
    add_changes(change, depth, from, to, false);
    change.add('m');
    // From bold to reverse in default colours, "22;7" loses to ";7"; a tie also goes to the reset.
    if (change.size() < reset.size()) {
      out.add(change.view());
      return;
    }
  }
  out.add(reset.view());
}

}  // namespace wendril::terminal
