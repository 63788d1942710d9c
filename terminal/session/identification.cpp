#include "wendril/terminal/identification.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace wendril::terminal {
namespace {

// What a terminal family is known to do, one bit each.
enum Trait : std::uint8_t {
  kNone = 0,
  // Takes DECSCUSR (CSI n SP q): xterm and those that follow it there.
  kCursorShape = 1U << 0U,
  // Fills erased cells with the pen's background (bce). GNU screen does so only when told
  // (defbce), and says nothing of it: it and every family without the bit get blanks written
  // where a colour is to be erased.
  kBackgroundErase = 1U << 1U,
  // Has no character and line insertion and deletion (ICH, DCH, IL, DL, insert mode).
  kNoEditing = 1U << 2U,
  // The keypad in application mode sends codes that read as other keys: the Linux console's
  // / * - are SS3 Q R S, which are F2-F4 everywhere else.
  kNumericKeypad = 1U << 3U,
  // Repeats any character with REP, for a terminal that answers no request (tmux repeats only
  // ASCII: not it).
  kRepeats = 1U << 4U,
  // The family's plain name is a terminal without colour (the DEC terminals, whose names carry no
  // colour suffix); its variants may have colour.
  kPlainNameMonochrome = 1U << 5U,
};

struct Family {
  constexpr Family(std::string_view family_name, unsigned family_traits,
                   std::string_view why_refused = {}, bool plain_name = false)
      : name(family_name),
        refusal(why_refused),
        traits(family_traits),
        plain_name_only(plain_name) {}
  std::string_view name;
  // Why a terminal of the family cannot be driven; empty where it can.
  std::string_view refusal;
  unsigned traits;
  // Only the plain name is of the family (no variants).
  bool plain_name_only;
};

// Terminal families and what each is known to do. A family not named here gets none of the
// traits: everything off is always safe.
constexpr Family kFamilies[] = {
    {"xterm", kCursorShape | kBackgroundErase | kRepeats},
    {"tmux", kCursorShape | kBackgroundErase},
    {"foot", kCursorShape | kBackgroundErase | kRepeats},
    {"alacritty", kCursorShape | kBackgroundErase | kRepeats},
    {"wezterm", kCursorShape | kBackgroundErase | kRepeats},
    {"contour", kCursorShape | kRepeats},
    {"konsole", kCursorShape},
    {"st", kCursorShape},
    {"kitty", kBackgroundErase | kRepeats},
    {"vte", kBackgroundErase},
    {"gnome", kBackgroundErase},
    {"rxvt", kBackgroundErase},
    {"linux", kBackgroundErase | kNumericKeypad},
    {"vt100", kNoEditing | kPlainNameMonochrome},
    {"vt102", kPlainNameMonochrome},
    {"vt220", kPlainNameMonochrome},
    {"vt320", kPlainNameMonochrome},
    {"vt420", kPlainNameMonochrome},
    // The VT52 takes none of the ANSI control sequences the picture is drawn with.
    {"vt52", kNoEditing | kPlainNameMonochrome,
     "a VT52 takes none of the ANSI sequences the screen is drawn with"},
    {"dumb", kNone, "that terminal cannot show a full screen", true},
};

// Variants that say something of the colours at the end of the type's name.
constexpr std::string_view kMonochromeSuffixes[] = {"-m", "-mono"};
// Terminal types with the 256-colour palette say so at their end (xterm-256color, tmux-256color).
constexpr std::string_view k256ColourSuffix = "256color";
constexpr std::string_view kTrueColourNames[] = {"truecolor", "24bit"};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool in_family(std::string_view term, const Family& family) {
  const std::string_view name = family.name;
  if (term == name) return true;
  return !family.plain_name_only && term.size() > name.size() &&
         term.substr(0, name.size()) == name && term[name.size()] == '-';
}

const Family* find_family(std::string_view term) {
  const auto* it = std::find_if(std::begin(kFamilies), std::end(kFamilies),
                                [&](const Family& family) { return in_family(term, family); });
  return it == std::end(kFamilies) ? nullptr : it;
}

bool has(std::string_view term, Trait trait) {
  const Family* family = find_family(term);
  return family != nullptr && (family->traits & trait) != 0;
}

std::string lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string environment_value(const char* name, bool* set = nullptr) {
  const char* value = std::getenv(name);
  if (set != nullptr) *set = value != nullptr;
  return value != nullptr ? std::string(value) : std::string();
}

std::string refusal(const TerminalEnvironment& environment) {
  if (!environment.term_set || environment.term.empty()) {
    return "TERM is not set, so the terminal's type is unknown";
  }
  const Family* family = find_family(environment.term);
  if (family == nullptr || family->refusal.empty()) return {};
  return "TERM is \"" + environment.term + "\": " + std::string(family->refusal);
}

}  // namespace

TerminalEnvironment TerminalEnvironment::from_process() {
  TerminalEnvironment e;
  e.term = environment_value("TERM", &e.term_set);
  e.no_color = environment_value("NO_COLOR");
  e.colorterm = environment_value("COLORTERM");
  e.colours = environment_value("WENDRIL_COLOURS");
  e.codeset = user_codeset(environment_value("WENDRIL_UTF8") == "1");
  return e;
}

TerminalIdentity identify(const TerminalEnvironment& environment) {
  const std::string_view term = environment.term;
  TerminalIdentity identity;
  identity.refusal = refusal(environment);
  identity.colour = shows_colour(environment);
  identity.depth = colour_depth(environment);
  identity.codeset = environment.codeset;
  identity.application_keypad = takes_application_keypad(term);
  identity.background_erase = erases_in_background(term);
  identity.edits_in_place = edits_in_place(term);
  identity.cursor_shape = takes_cursor_shape(term);
  identity.repeats = known_to_repeat(term);
  return identity;
}

bool shows_colour(const TerminalEnvironment& environment) {
  if (!environment.no_color.empty()) return false;
  const std::string_view term = environment.term;
  const bool monochrome_variant =
      std::any_of(std::begin(kMonochromeSuffixes), std::end(kMonochromeSuffixes),
                  [&](std::string_view suffix) { return ends_with(term, suffix); });
  const Family* family = find_family(term);
  const bool monochrome_name =
      family != nullptr && (family->traits & kPlainNameMonochrome) != 0 && term == family->name;
  return !monochrome_variant && !monochrome_name;
}

ColourDepth colour_depth(const TerminalEnvironment& environment) {
  const auto promises_truecolour = [](std::string_view value) {
    return std::find(std::begin(kTrueColourNames), std::end(kTrueColourNames), value) !=
           std::end(kTrueColourNames);
  };
  // The user's own word first: it also serves a terminal that is given COLORTERM wrongly (one
  // started from a terminal that has 24-bit colour, without it itself).
  const std::string told = lowercase(environment.colours);
  if (told == "16") return ColourDepth::kAnsi16;
  if (told == "256") return ColourDepth::kPalette256;
  if (promises_truecolour(told)) return ColourDepth::kTrueColour;
  if (promises_truecolour(lowercase(environment.colorterm))) return ColourDepth::kTrueColour;
  if (ends_with(environment.term, k256ColourSuffix)) return ColourDepth::kPalette256;
  return ColourDepth::kAnsi16;
}

bool takes_application_keypad(std::string_view term) { return !has(term, kNumericKeypad); }

bool erases_in_background(std::string_view term) { return has(term, kBackgroundErase); }

bool edits_in_place(std::string_view term) { return !has(term, kNoEditing); }

bool takes_cursor_shape(std::string_view term) { return has(term, kCursorShape); }

bool known_to_repeat(std::string_view term) { return has(term, kRepeats); }

}  // namespace wendril::terminal
