// The byte strings that enter and leave the session's screen and key modes, from what the
// terminal has said and what the session has changed so far. Internal to the session.
#pragma once

#include <string>
#include <string_view>

#include "wendril/terminal/presenter.h"
#include "wendril/terminal/replies.h"

namespace wendril::terminal {

// The kitty keyboard protocol's flag 1 (disambiguate): Esc and the Ctrl and Alt keys arrive as
// unambiguous sequences. The alternate screen has its own stack, so push after entering it and pop
// before leaving it.
inline constexpr std::string_view kKittyPush = "\x1b[>1u";
inline constexpr std::string_view kKittyPop = "\x1b[<u";

// Mouse reports, once the program has asked for the mouse: presses and releases (1000), motion
// while a button is held (1002), in the SGR encoding (1006), which has no limit on the column and
// tells which button was released. Off again on every way out and every give-back.
inline constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// What the strings that enter and leave the session's modes depend on.
struct ModeState {
  const TerminalReplies* replies = nullptr;  // null before the terminal has answered
  bool application_keypad = false;           // the keypad may be put in application mode
  bool cursor_shape_sent = false;
  bool notice_up = false;  // the kitty flags are popped while the size notice shows
};

// Whether the terminal brackets pastes while the session runs: it reported 2004 as one it has.
[[nodiscard]] bool brackets_pastes(const TerminalReplies& replies);

// What the session changes for the keys once the terminal has said how it had them (so that
// leaving can put them back), and the kitty flags where the terminal has them.
[[nodiscard]] std::string key_modes(const ModeState& state);

[[nodiscard]] std::string enter_string(const ModeState& state);

// Leaving puts back what the session changed: the kitty flags pushed, the modes it set, the
// margins as the terminal said it had them, the cursor's shape and blink once one was sent.
[[nodiscard]] std::string leave_string(const TerminalFeatures& features, const ModeState& state);

}  // namespace wendril::terminal
