#include "look.h"

#include <array>

#include "wendril/terminal/picture.h"

namespace wendril::terminal {
namespace {

// The monochrome display adapter has no colours. IBM documents four combinations of foreground
// (bits 0-2) and background (bits 4-6): 0 on 0 non-display, 1 on 0 underline, 7 on 0 normal, 0 on 7
// reverse video. The adapter decodes every other byte by the same tests, so the background counts
// only in those two sights: black on black shows nothing (0x00, 0x08, 0x80, 0x88), black on light
// grey is reverse (0x70, 0x78, 0xF0, 0xF8), foreground 1 is underlined whatever the background
// (0x71 too), and everything else is normal text (0x77 and 0x17 show as 0x07 does). Intensity
// (bit 3) and blink (bit 7) add to every sight that shows a character.
enum class MonoSight : std::uint8_t { kPlain, kInvisible, kUnderline, kReverse };

constexpr std::uint8_t kAnyBackground = 0xFF;

struct MonoRule {
  std::uint8_t foreground;  // attribute bits 0-2
  std::uint8_t background;  // attribute bits 4-6, or any
  MonoSight sight;
};

// The first rule that matches decides.
constexpr std::array<MonoRule, 3> kMonoRules = {{
    {0, 0, MonoSight::kInvisible},               // black on black shows nothing at all
    {0, 7, MonoSight::kReverse},                 // black on light grey is reverse video
    {1, kAnyBackground, MonoSight::kUnderline},  // the colour adapter's blue is the underline
}};

constexpr std::uint8_t kIntensityBit = 0x08;
constexpr std::uint8_t kBlinkBit = 0x80;

constexpr MonoSight mono_sight(std::uint8_t attribute) {
  const auto foreground = static_cast<std::uint8_t>(attribute & 0x07U);
  const auto background = static_cast<std::uint8_t>(attribute >> 4U & 0x07U);
  for (const MonoRule& rule : kMonoRules) {
    if (rule.foreground == foreground &&
        (rule.background == kAnyBackground || rule.background == background)) {
      return rule.sight;
    }
  }
  return MonoSight::kPlain;
}

constexpr std::array<std::uint8_t, 4> kSightFlags = {0, 0, kUnderline, kReverse};

constexpr Look mono_look(std::uint8_t attribute) {
  const MonoSight sight = mono_sight(attribute);
  if (sight == MonoSight::kInvisible) return make_look(0, Style{}) | kHidesGlyph;
  auto flags = kSightFlags[static_cast<std::size_t>(sight)];
  if ((attribute & kIntensityBit) != 0) flags |= kBold;
  if ((attribute & kBlinkBit) != 0) flags |= kBlink;
  return make_look(0, Style{kDefaultColour, kDefaultColour, flags});
}

// Colour text: bits 0-3 pick one of sixteen foregrounds, bits 4-6 one of eight backgrounds,
// and bit 7 blinks (the adapter's blink mode, not a bright background).
constexpr Look colour_look(std::uint8_t attribute) {
  const Style style{static_cast<std::uint8_t>(attribute & 0x0FU),
                    static_cast<std::uint8_t>(attribute >> 4U & 0x07U),
                    (attribute & kBlinkBit) != 0 ? kBlink : std::uint8_t{0}};
  return make_look(0, style);
}

template <typename Rule>
constexpr AttributeLooks table_of(Rule rule) {
  AttributeLooks table{};
  for (std::size_t a = 0; a < table.size(); ++a) table[a] = rule(static_cast<std::uint8_t>(a));
  return table;
}

constexpr AttributeLooks kMonoLooks = table_of(mono_look);
constexpr AttributeLooks kColourLooks = table_of(colour_look);

}  // namespace

const AttributeLooks& attribute_looks(std::uint8_t mode) {
  return mode == kModeMonochrome ? kMonoLooks : kColourLooks;
}

}  // namespace wendril::terminal
