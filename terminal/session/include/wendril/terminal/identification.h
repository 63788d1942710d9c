// What the terminal is, from what the process environment says of it: one table of terminal
// families and what each is known to do, read once by the session at open.
#pragma once

#include <string>
#include <string_view>

#include "wendril/terminal/charset.h"
#include "wendril/terminal/presenter.h"

namespace wendril::terminal {

// What the process environment says about the terminal.
struct TerminalEnvironment {
  bool term_set = false;
  std::string term;       // TERM
  std::string no_color;   // NO_COLOR: any non-empty value asks for no colour
  std::string colorterm;  // COLORTERM: "truecolor" or "24bit" promise 24-bit colour
  // WENDRIL_COLOURS: the user's word on the colours, over what TERM and COLORTERM say: "16",
  // "256", or "truecolor" / "24bit".
  std::string colours;
  // The terminal's character set: the locale's, or UTF-8 where WENDRIL_UTF8=1 says so.
  Codeset codeset = Codeset::kUtf8;

  [[nodiscard]] static TerminalEnvironment from_process();
};

// Everything the environment tells of the terminal, decided in one place.
struct TerminalIdentity {
  // Why the terminal cannot be driven (TERM unset, "dumb", a VT52); empty where it can.
  std::string refusal;
  bool colour = true;  // see shows_colour
  ColourDepth depth = ColourDepth::kAnsi16;
  Codeset codeset = Codeset::kUtf8;
  bool application_keypad = true;  // see takes_application_keypad
  bool background_erase = false;   // see erases_in_background
  bool edits_in_place = true;      // see edits_in_place
  bool cursor_shape = false;       // see takes_cursor_shape
  bool repeats = false;            // see known_to_repeat
};

[[nodiscard]] TerminalIdentity identify(const TerminalEnvironment& environment);

// The lookups identify is made of, one feature each. A family is its name alone or with a
// "-variant" suffix (xterm-256color, tmux-256color, xterm-kitty).
//
// Whether the picture should be in colour: not when NO_COLOR asks for none, nor on a terminal
// type that has no colour (a "-m" or "-mono" variant, or a plain VT52/VT100/VT220 family name).
[[nodiscard]] bool shows_colour(const TerminalEnvironment& environment);
// The colours to draw with: 24-bit where COLORTERM promises it, the 256-colour palette where TERM
// ends in "256color", the sixteen ANSI colours otherwise; WENDRIL_COLOURS over all of these.
[[nodiscard]] ColourDepth colour_depth(const TerminalEnvironment& environment);
// Whether the keypad may be put in application mode (DECKPAM): everywhere but where its codes
// would read as other keys (the Linux console).
[[nodiscard]] bool takes_application_keypad(std::string_view term);
// Whether the terminal type is known to fill erased cells with the pen's background (bce).
[[nodiscard]] bool erases_in_background(std::string_view term);
// Whether the terminal type inserts and deletes characters and lines (all but the VT100 and VT52).
[[nodiscard]] bool edits_in_place(std::string_view term);
// Whether the terminal type takes DECSCUSR (CSI n SP q) for the cursor's shape.
[[nodiscard]] bool takes_cursor_shape(std::string_view term);
// Whether the terminal type is known to repeat any character (REP), for a terminal that answers
// no request.
[[nodiscard]] bool known_to_repeat(std::string_view term);

}  // namespace wendril::terminal
