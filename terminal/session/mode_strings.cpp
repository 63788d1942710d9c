#include "mode_strings.h"

#include <algorithm>
#include <vector>

#include "wendril/terminal/controls.h"

namespace wendril::terminal {
namespace {

namespace c = controls;

constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
// ASCII as the character set in G0, which the glyphs start from.
constexpr std::string_view kAsciiSet = "\x1b(B";

// Entering the session's screen: the alternate screen (the user's screen comes back at the end),
// autowrap off so that the bottom-right cell can be written, the cursor hidden, and every kind of
// mouse report (X10 9, normal 1000, button 1002, any 1003, and the UTF-8 1005, SGR 1006 and urxvt
// 1015 encodings) and focus reports off, which a shell or a crashed program may have left on.
// Each mode is a sequence of its own: libvterm (and the terminals built on it) reads only the
// first of several. The key modes follow once the terminal has said how it had them.
constexpr std::string_view kEnterModes[] = {
    kAlternateScreenOn, c::kAutowrapOff, c::kHideCursor, "\x1b[?9l",
    "\x1b[?1000l",      "\x1b[?1002l",   "\x1b[?1003l",  "\x1b[?1005l",
    "\x1b[?1006l",      "\x1b[?1015l",   "\x1b[?1004l",  kAsciiSet,
};
// Leaving, in this order (see leave_string): what only some terminals were given, then the pen
// reset and these, the alternate screen last so that the user's screen comes back as it was.
// What the presenter may leave set that no query asked about: insert mode, origin mode, the
// scrolling region. The margins (69) are put back with the modes below, as the terminal said.
constexpr std::string_view kPresenterResetUnasked = "\x1b[4l\x1b[?6l\x1b[r";
constexpr std::string_view kMarginModeOff = "\x1b[?69l";
constexpr std::string_view kMarginModeOn = "\x1b[?69h";
// Turned on again, margin mode may bring back the margins a batch left set (libvterm keeps them
// while it is off): DECSLRM without numbers makes them the whole width.
constexpr std::string_view kWholeWidthMargins = "\x1b[s";
constexpr std::string_view kLeaveModes[] = {c::kAutowrapOn, c::kShowCursor, kAlternateScreenOff};

// The modes the session changes while it runs. The rule, for each of them: a mode is changed only
// where the terminal reported its setting (DECRQM) as one that can change, and put back to that
// setting on every way out. A mode whose setting the terminal did not report is left alone, neither
// set nor reset: a guess put back would change what the user had (zutty reports nothing of 1036,
// and resetting it there changes what Alt sends at the shell). The one exception is a mode that
// every terminal starts in and that users do not change: the keypad's numeric mode, which DECKPNM
// puts back and which alacritty, answering no DECRQM, needs left for the application keypad.
struct ChangedMode {
  int TerminalReplies::*setting;
  std::string_view on;   // while the session runs
  std::string_view off;  // on every way out, where the session set it on
  bool starts_off;       // every terminal starts with it off and users leave it so
};
// Bracketed paste, so that a paste still arriving at the end is known and thrown away to its end
// (pasted text still reaches the program as typed keys: the decoder drops the brackets); Alt as
// an ESC before the key (xterm's metaSendsEscape), which other terminals do already, rather than a
// character with its eighth bit set; the keypad in application mode (DECKPAM), so that its keys
// are told from the main keyboard's (Enter, + - * /) where the terminal honours it.
constexpr ChangedMode kBracketedPaste{&TerminalReplies::bracketed_paste, "\x1b[?2004h",
                                      "\x1b[?2004l", false};
constexpr ChangedMode kMetaSendsEscape{&TerminalReplies::meta_sends_escape, "\x1b[?1036h",
                                       "\x1b[?1036l", false};
constexpr ChangedMode kApplicationKeypad{&TerminalReplies::application_keypad, "\x1b=", "\x1b>",
                                         true};

// Whether the session sets `mode` on: where it was reported off, or not reported and known off.
bool changes(const ChangedMode& mode, const TerminalReplies& replies) {
  const int setting = replies.*mode.setting;
  return setting == kModeReset || (setting == kModeNotReported && mode.starts_off);
}

bool kitty_pushed(const ModeState& state) {
  return state.replies != nullptr && state.replies->kitty_keyboard && !state.notice_up;
}

// The modes the session changes in the terminal, each where the rule above ChangedMode says so.
std::vector<const ChangedMode*> changed_modes(const ModeState& state) {
  std::vector<const ChangedMode*> modes;
  if (state.replies == nullptr) return modes;
  for (const ChangedMode* mode : {&kBracketedPaste, &kMetaSendsEscape, &kApplicationKeypad}) {
    if (mode == &kApplicationKeypad && !state.application_keypad) continue;
    if (changes(*mode, *state.replies)) modes.push_back(mode);
  }
  return modes;
}

}  // namespace

bool brackets_pastes(const TerminalReplies& replies) { return mode_known(replies.bracketed_paste); }

std::string key_modes(const ModeState& state) {
  std::string s;
  for (const ChangedMode* mode : changed_modes(state)) s += mode->on;
  if (kitty_pushed(state)) s += kKittyPush;
  return s;
}

std::string enter_string(const ModeState& state) {
  std::string s;
  for (const std::string_view mode : kEnterModes) s += mode;
  s += key_modes(state);
  return s;
}

std::string leave_string(const TerminalFeatures& features, const ModeState& state) {
  std::string s;
  // A batch cut short by a signal may have left the terminal holding back its output, in insert
  // mode or inside margins, or with the line-drawing set in place of ASCII.
  if (features.synchronized_update) s += c::kEndUpdate;
  s += kAsciiSet;
  if (kitty_pushed(state)) s += kKittyPop;
  s += c::kResetPen;
  s += kPresenterResetUnasked;
  const TerminalReplies* replies = state.replies;
  if (replies != nullptr && replies->left_right_margins) {
    s += kMarginModeOff;  // the margins too
    if (replies->left_right_margins_setting == kModeSet) {
      s += kMarginModeOn;
      s += kWholeWidthMargins;
    }
  }
  if (state.cursor_shape_sent) {
    // The style the terminal reported, or its default (0) where it reported none.
    s += c::cursor_style(std::max(replies != nullptr ? replies->cursor_style : -1, 0));
  }
  for (const ChangedMode* mode : changed_modes(state)) s += mode->off;
  // The picture cleared, in the default colours, before the alternate screen is left: a terminal
  // that has no alternate screen (GNU screen without altscreen) would keep it otherwise.
  s += c::kCursorHome;
  s += c::kEraseScreen;
  for (const std::string_view mode : kLeaveModes) s += mode;
  return s;
}

}  // namespace wendril::terminal
