#include "look.h"

#include <array>

#include "wendril/terminal/picture.h"

namespace wendril::terminal {
namespace {

// A monochrome adapter has no colours: it reads the foreground and background bits as a few
// fixed sights, and every other combination is plain text. Intensity and blink add to the sight.
enum class MonoSight : std::uint8_t { kPlain, kInvisible, kUnderline, kReverse };

struct MonoRule {
  std::uint8_t foreground;  // attribute bits 0-2
  std::uint8_t background;  // attribute bits 4-6
  MonoSight sight;
};

constexpr std::array<MonoRule, 3> kMonoRules = {{
    {0, 0, MonoSight::kInvisible},  // black on black shows nothing at all
    {1, 0, MonoSight::kUnderline},  // the colour adapter's blue is the monochrome underline
    {0, 7, MonoSight::kReverse},    // black on light grey is reverse video
}};

constexpr std::uint8_t kIntensityBit = 0x08;
constexpr std::uint8_t kBlinkBit = 0x80;

constexpr MonoSight mono_sight(std::uint8_t attribute) {
  const auto foreground = static_cast<std::uint8_t>(attribute & 0x07U);
  const auto background = static_cast<std::uint8_t>(attribute >> 4U & 0x07U);
  for (const MonoRule& rule : kMonoRules) {
    if (rule.foreground == foreground && rule.background == background) return rule.sight;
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
