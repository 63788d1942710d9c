// What the terminal answers to the queries the session sends at open, and the reading of those
// answers out of the input, where keys typed meanwhile stand among them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendril::terminal {

// DECRPM settings, as the terminal reports a mode: 0 not recognised (or no answer), 1 set, 2 reset,
// 3 permanently set, 4 permanently reset.
inline constexpr int kModeNotReported = 0;
inline constexpr int kModeSet = 1;
inline constexpr int kModeReset = 2;
inline constexpr int kModePermanentlyReset = 4;
// Whether a reported setting says the terminal has the mode (set or reset, or permanently set).
constexpr bool mode_known(int setting) { return setting >= kModeSet && setting <= 3; }

// What the terminal answered to the queries sent at open.
struct TerminalReplies {
  bool kitty_keyboard = false;       // CSI ? flags u: the kitty keyboard protocol is there
  bool synchronized_update = false;  // CSI ? 2026 ; 1-3 $ y: mode 2026 is known
  bool device_attributes = false;    // CSI ? ... c, the DA1 reply, which comes after the others
  // CSI row ; column R, the answer to the cursor position request that follows a test of REP:
  // one character written at column 1 and repeated once leaves the cursor at column 3 only where
  // the terminal repeats characters.
  bool position_reported = false;
  int reported_column = 0;
  int bracketed_paste = kModeNotReported;     // CSI ? 2004 ; setting $ y
  int meta_sends_escape = kModeNotReported;   // CSI ? 1036 ; setting $ y: Alt sends ESC first
  int application_keypad = kModeNotReported;  // CSI ? 66 ; setting $ y: the keypad's mode
  bool left_right_margins = false;            // CSI ? 69 ; 1-3 $ y: left and right margins exist
  int left_right_margins_setting = kModeNotReported;
  // DCS 1 $ r Ps SP q ST, the answer to DECRQSS for DECSCUSR: the cursor's shape and blink the
  // user had; -1 where the terminal did not say.
  int cursor_style = -1;
  // The DA1 reply's first parameter: the terminal's conformance level (62 a VT220, 63 a VT320,
  // 64 a VT420...); 0 where it did not say.
  int conformance_level = 0;
};

// Takes every complete reply (CSI ? ... final, DCS ... ST, and while no position has been reported
// CSI r ; c R) out of `bytes` and notes what it says. Everything else stays as it was, in order:
// keys typed meanwhile, and an unfinished reply at the end.
void take_replies(std::string& bytes, TerminalReplies& replies);

// Where the start of a reply that has not ended yet begins at the end of `bytes` (CSI ? ..., a DCS
// string, and where a position report is still owed CSI digits ; digits); npos when `bytes` does
// not end in one.
[[nodiscard]] std::size_t unfinished_reply(std::string_view bytes, bool position_owed);

// Whether the terminal repeats characters (REP): what the position report says, or where no report
// came (a terminal that answers no request), what the family named by TERM is known to do.
[[nodiscard]] bool repeats_characters(const TerminalReplies& replies, std::string_view term);

}  // namespace wendril::terminal
