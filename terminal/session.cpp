#include "wendril/terminal/session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "tty.h"

namespace wendril::terminal {
namespace {

using Clock = std::chrono::steady_clock;

// Terminal types without colour: the "-m" / "-mono" variants, and the DEC terminals whose names
// carry no colour suffix.
constexpr std::string_view kMonochromeSuffixes[] = {"-m", "-mono"};
constexpr std::string_view kMonochromeTypes[] = {"vt52",  "vt100", "vt102",
                                                 "vt220", "vt320", "vt420"};

// Terminal families that take DECSCUSR: xterm and those that follow it there. A family is its
// name alone or with a "-variant" suffix (xterm-256color, tmux-256color, xterm-kitty).
constexpr std::string_view kCursorShapeFamilies[] = {
    "xterm", "tmux", "foot", "alacritty", "wezterm", "contour", "konsole", "st",
};

// Terminal families known to fill erased cells with the pen's background (bce): xterm and the
// terminals that call themselves so (VTE's, kitty's xterm-kitty), and these. GNU screen does so
// only when told (defbce), and says nothing of it: it and every family not named here get blanks
// written where a colour is to be erased.
constexpr std::string_view kBackgroundEraseFamilies[] = {
    "xterm", "vte", "gnome", "kitty", "alacritty", "foot", "wezterm", "tmux", "linux", "rxvt",
};

// Terminal types without character and line insertion and deletion (ICH, DCH, IL, DL, insert
// mode): the VT100 and the VT52 before it.
constexpr std::string_view kNoEditingFamilies[] = {"vt52", "vt100"};
// The VT52 family takes none of the ANSI control sequences the picture is drawn with: refused.
constexpr std::string_view kVt52 = "vt52";
constexpr char kCtrlC = 0x03;

constexpr std::string_view kTrueColourNames[] = {"truecolor", "24bit"};
// Terminal types with the 256-colour palette say so at their end (xterm-256color, tmux-256color).
constexpr std::string_view k256ColourSuffix = "256color";
// Families whose keypad in application mode sends codes that read as other keys: the Linux
// console's / * - are SS3 Q R S, which are F2-F4 everywhere else.
constexpr std::string_view kNumericKeypadFamilies[] = {"linux"};

// Entering the session's screen: the alternate screen (the user's screen comes back at the end),
// autowrap off so that the bottom-right cell can be written, the cursor hidden, and every kind of
// mouse report (X10 9, normal 1000, button 1002, any 1003, and the UTF-8 1005, SGR 1006 and urxvt
// 1015 encodings) and focus reports off, which a shell or a crashed program may have left on.
// Each mode is a sequence of its own: libvterm (and the terminals built on it) reads only the
// first of several. The key modes follow once the terminal has said how it had them.
constexpr std::string_view kEnterModes[] = {
    "\x1b[?1049h", "\x1b[?7l",    "\x1b[?25l",   "\x1b[?9l",    "\x1b[?1000l", "\x1b[?1002l",
    "\x1b[?1003l", "\x1b[?1005l", "\x1b[?1006l", "\x1b[?1015l", "\x1b[?1004l",
    "\x1b(B",  // ASCII as the character set the glyphs start from
};
// The kitty keyboard protocol's flag 1 (disambiguate): Esc and the Ctrl and Alt keys arrive as
// unambiguous sequences. The alternate screen has its own stack, so push after entering it and pop
// before leaving it.
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";
// Queries, one entry each: the kitty protocol's flags, whether modes 2026 (synchronized update),
// 2004 (bracketed paste), 1036 (Alt as ESC first) and 66 (the application keypad) are known and
// set (the last three to be put back as they were), 69 (left and right margins), a test of REP, the
// cursor's shape and blink (DECRQSS for DECSCUSR), and the primary device attributes, which every
// terminal answers and answers last. The REP test writes a box-drawing character (U+2550, as the
// PC's glyphs are mostly outside ASCII) at the top-left corner, repeats it once, asks where the
// cursor is and erases the line again in the same write, so that nothing of it stays visible until
// the first picture: some terminals (tmux) repeat only ASCII characters. Where the terminal does
// not take UTF-8 the test is left out (its bytes would be C1 controls there).
constexpr std::string_view kKittyQuery = "\x1b[?u";
constexpr std::string_view kModeQueries[] = {"\x1b[?2026$p", "\x1b[?2004$p", "\x1b[?1036$p",
                                             "\x1b[?66$p", "\x1b[?69$p"};
constexpr std::string_view kRepeatTest = "\x1b[H\xe2\x95\x90\x1b[b\x1b[6n\x1b[H\x1b[0m\x1b[2K";
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view kLastQuery = "\x1b[c";
// Where the REP test leaves the cursor on a terminal that repeats.
constexpr int kRepeatedColumn = 3;
// Families known to repeat any character, for a terminal that answers no request.
constexpr std::string_view kRepeatFamilies[] = {"xterm",     "foot",    "kitty",
                                                "alacritty", "wezterm", "contour"};
// Answers that come after the wait at open are still owed until DA1, the last, has come; a
// terminal that never sends it is owed nothing after this long.
constexpr auto kRepliesOwedFor = std::chrono::seconds(3);
constexpr std::string_view kEndUpdate = "\x1b[?2026l";
// Leaving, in this order (see leave_string): what only some terminals were given, then the pen
// reset and these, the alternate screen last so that the user's screen comes back as it was.
constexpr std::string_view kResetPen = "\x1b[0m";
// What the presenter may leave set that no query asked about: insert mode, origin mode, the
// scrolling region. The margins (69) are put back with the modes below, as the terminal said.
constexpr std::string_view kPresenterResetUnasked = "\x1b[4l\x1b[?6l\x1b[r";
// The picture cleared, in the default colours, before the alternate screen is left: a terminal
// that has no alternate screen (GNU screen without altscreen) would keep it otherwise.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kAsciiSet = "\x1b(B";
constexpr std::string_view kLeaveModes[] = {"\x1b[?7h", "\x1b[?25h", "\x1b[?1049l"};

constexpr int kSynchronizedUpdateMode = 2026;
constexpr int kBracketedPasteMode = 2004;
constexpr int kMetaSendsEscapeMode = 1036;
constexpr int kKeypadMode = 66;  // DECNKM: set while the keypad is in application mode
constexpr int kLeftRightMarginMode = 69;
// DECRPM values: 1 set, 2 reset, 3 permanently set, 4 permanently reset, 0 not recognised.
constexpr int kFirstKnownSetting = 1;
constexpr int kLastKnownSetting = 3;
constexpr int kPermanentlyReset = 4;
constexpr int kSet = 1;
constexpr int kReset = 2;
constexpr bool is_known(int setting) {
  return setting >= kFirstKnownSetting && setting <= kLastKnownSetting;
}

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

// Whether the terminal brackets pastes while the session runs: it reported 2004 as one it has.
bool brackets_pastes(const TerminalReplies& replies) { return is_known(replies.bracketed_paste); }

// Whether the session sets `mode` on: where it was reported off, or not reported and known off.
bool changes(const ChangedMode& mode, const TerminalReplies& replies) {
  const int setting = replies.*mode.setting;
  return setting == kReset || (setting == kModeNotReported && mode.starts_off);
}

constexpr std::size_t kReadChunk = 4096;
// Reads of what remains after a flush; a terminal that keeps sending is left to later reads.
constexpr int kDrainReads = 64;

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool in_family(std::string_view term, std::string_view family) {
  return term == family || (term.size() > family.size() &&
                            term.substr(0, family.size()) == family && term[family.size()] == '-');
}

bool in_any_family(std::string_view term, std::span<const std::string_view> families) {
  return std::any_of(families.begin(), families.end(),
                     [&](std::string_view family) { return in_family(term, family); });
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

// What the strings that enter and leave the session's modes depend on.
struct ModeState {
  const TerminalReplies* replies = nullptr;  // null before the terminal has answered
  bool application_keypad = false;           // the keypad may be put in application mode
  bool cursor_shape_sent = false;
  bool notice_up = false;  // the kitty flags are popped while the size notice shows
};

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

// What the session changes for the keys once the terminal has said how it had them (so that
// leaving can put them back), and the kitty flags where the terminal has them.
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

// DECSCUSR with the style the terminal reported, or its default (0) where it reported none.
std::string cursor_style_sequence(int style) {
  return "\x1b[" + std::to_string(std::max(style, 0)) + " q";
}

// Leaving puts back what the session changed: the kitty flags pushed, the modes it set, the
// margins as the terminal said it had them, the cursor's shape and blink once one was sent.
std::string leave_string(const TerminalFeatures& features, const ModeState& state) {
  std::string s;
  // A batch cut short by a signal may have left the terminal holding back its output, in insert
  // mode or inside margins, or with the line-drawing set in place of ASCII.
  if (features.synchronized_update) s += kEndUpdate;
  s += kAsciiSet;
  if (kitty_pushed(state)) s += kKittyPop;
  s += kResetPen;
  s += kPresenterResetUnasked;
  const TerminalReplies* replies = state.replies;
  if (replies != nullptr && replies->left_right_margins) {
    s += "\x1b[?69l";  // the margins too
    if (replies->left_right_margins_setting == kSet) s += "\x1b[?69h";
  }
  if (state.cursor_shape_sent) {
    s += cursor_style_sequence(replies != nullptr ? replies->cursor_style : -1);
  }
  for (const ChangedMode* mode : changed_modes(state)) s += mode->off;
  s += kClearScreen;
  for (const std::string_view mode : kLeaveModes) s += mode;
  return s;
}

// The cursor's style is asked only of a terminal that takes DECSCUSR: it is put back only where a
// shape was set, and a terminal that parses no DCS string (the Linux console) would print it.
std::string query_string(bool utf8, bool cursor_shape) {
  std::string s(kKittyQuery);
  for (const std::string_view query : kModeQueries) s += query;
  if (utf8) s += kRepeatTest;
  if (cursor_shape) s += kCursorStyleQuery;
  s += kLastQuery;
  return s;
}

TerminalSize query_size() {
  winsize ws{};
  if (::ioctl(tty::kOutput, TIOCGWINSZ, &ws) != 0 && ::ioctl(tty::kInput, TIOCGWINSZ, &ws) != 0) {
    return {};
  }
  return {ws.ws_row, ws.ws_col};
}

// One parsed "CSI ? parameters intermediates final" sequence.
struct Reply {
  std::vector<int> parameters;
  std::string intermediates;
  char final = 0;
};

constexpr bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Parses the reply starting at `at` (which holds ESC [ ?). Returns its length, 0 when it is not
// complete yet, or npos when the bytes are no reply after all.
std::size_t parse_reply(std::string_view bytes, std::size_t at, Reply& reply) {
  std::size_t i = at + 3;
  int value = 0;
  bool have_value = false;
  while (i < bytes.size() && is_parameter(static_cast<unsigned char>(bytes[i]))) {
    const char c = bytes[i++];
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 1'000'000);
      have_value = true;
    } else {
      reply.parameters.push_back(have_value ? value : 0);
      value = 0;
      have_value = false;
    }
  }
  if (have_value) reply.parameters.push_back(value);
  while (i < bytes.size() && is_intermediate(static_cast<unsigned char>(bytes[i]))) {
    reply.intermediates += bytes[i++];
  }
  if (i == bytes.size()) return 0;
  if (!is_final(static_cast<unsigned char>(bytes[i]))) return std::string_view::npos;
  reply.final = bytes[i];
  return i + 1 - at;
}

void note_reply(const Reply& reply, TerminalReplies& replies) {
  if (reply.final == 'u' && reply.intermediates.empty()) replies.kitty_keyboard = true;
  if (reply.final == 'c' && reply.intermediates.empty()) replies.device_attributes = true;
  if (reply.final == 'y' && reply.intermediates == "$" && reply.parameters.size() == 2) {
    const int setting = reply.parameters[1];
    if (reply.parameters[0] == kSynchronizedUpdateMode) {
      replies.synchronized_update = is_known(setting);
    }
    const bool reported_one = setting >= kFirstKnownSetting && setting <= kPermanentlyReset;
    const int reported = reported_one ? setting : kModeNotReported;
    if (reply.parameters[0] == kBracketedPasteMode) replies.bracketed_paste = reported;
    if (reply.parameters[0] == kMetaSendsEscapeMode) replies.meta_sends_escape = reported;
    if (reply.parameters[0] == kKeypadMode) replies.application_keypad = reported;
    if (reply.parameters[0] == kLeftRightMarginMode) {
      replies.left_right_margins = is_known(setting);
      replies.left_right_margins_setting = reported;
    }
  }
}

// The first complete cursor position report (ESC [ row ; column R) at or after `from`, with its
// column; npos when there is none. Keys that look alike (xterm's modified F3, ESC [ 1 ; m R)
// can only be typed in the moment before the report comes, and only while it is awaited.
std::size_t find_position_report(std::string_view bytes, std::size_t from, int& column) {
  for (std::size_t start = bytes.find("\x1b[", from); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t i = start + 2;
    int numbers[2] = {0, 0};
    int count = 0;
    bool digits = false;
    while (i < bytes.size() && count < 2) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers[count] = std::min(numbers[count] * 10 + (c - '0'), 1'000'000);
        digits = true;
      } else if (c == ';' && digits && count == 0) {
        ++count;
        digits = false;
      } else if (c == 'R' && digits && count == 1) {
        column = numbers[1];
        return start;
      } else {
        break;
      }
      ++i;
    }
  }
  return std::string_view::npos;
}

// A DCS reply (ESC P ... ESC \) starting at `at`: its length, 0 when its end has not come yet,
// npos when it is too long to be an answer to the queries (it is left to the key decoder, which
// throws strings away). The answer to DECRQSS for DECSCUSR ("1 $ r Ps SP q") gives the cursor's
// style; a terminal that knows no such setting answers "0 $ r" with nothing after it.
constexpr std::size_t kLongestStringReply = 64;
std::size_t parse_string_reply(std::string_view bytes, std::size_t at, TerminalReplies& replies) {
  constexpr std::string_view kEnd = "\x1b\\";
  const std::size_t end = bytes.find(kEnd, at + 2);
  if (end == std::string_view::npos || end - at > kLongestStringReply) {
    return bytes.size() - at > kLongestStringReply ? std::string_view::npos : 0;
  }
  const std::string_view body = bytes.substr(at + 2, end - at - 2);
  const std::size_t status = body.find("$r");
  constexpr std::string_view kShapeFinal = " q";
  if (status != std::string_view::npos && ends_with(body, kShapeFinal)) {
    const std::string_view style =
        body.substr(status + 2, body.size() - status - 2 - kShapeFinal.size());
    if (!style.empty() && style.size() <= 2 &&
        std::all_of(style.begin(), style.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      replies.cursor_style = std::stoi(std::string(style));
    }
  }
  return end + kEnd.size() - at;
}

// The lines of the notice on a terminal too small for the picture, centred.
std::string size_notice(TerminalSize size, bool synchronized) {
  const std::string lines[] = {
      "The screen needs a terminal of " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
          ".",
      "This one is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
      "Keys typed now are ignored; Ctrl-C ends the program.",
  };
  std::string out;
  if (synchronized) out += "\x1b[?2026h";
  // The presenter's last batch may have left insert mode on: the notice is written without it.
  out += kPresenterModesReset;
  out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  const int count = static_cast<int>(std::size(lines));
  const int top = std::max(0, (size.rows - count) / 2);
  for (int i = 0; i < count && top + i < std::max(size.rows, 1); ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i)];
    const auto width = static_cast<std::size_t>(std::max(size.columns, 1));
    const std::string shown = text.substr(0, std::min(text.size(), width));
    const auto left = static_cast<int>((width - shown.size()) / 2);
    out += "\x1b[" + std::to_string(top + i + 1) + ";" + std::to_string(left + 1) + "H" + shown;
  }
  if (synchronized) out += kEndUpdate;
  return out;
}

// Reads the answers to the queries until the DA1 reply or the deadline. Other bytes stay in
// `bytes`: keys the user typed while the program started.
void read_replies(std::chrono::milliseconds timeout, std::string& bytes, TerminalReplies& replies) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!replies.device_attributes) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{tty::kInput, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    char chunk[kReadChunk];
    const ssize_t n = ::read(tty::kInput, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.append(chunk, static_cast<std::size_t>(n));
    take_replies(bytes, replies);
  }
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

bool shows_colour(const TerminalEnvironment& environment) {
  if (!environment.no_color.empty()) return false;
  const std::string_view term = environment.term;
  const auto suffixed = [&](std::string_view s) { return ends_with(term, s); };
  const auto named = [&](std::string_view s) { return term == s; };
  return std::none_of(std::begin(kMonochromeSuffixes), std::end(kMonochromeSuffixes), suffixed) &&
         std::none_of(std::begin(kMonochromeTypes), std::end(kMonochromeTypes), named);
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

bool takes_application_keypad(std::string_view term) {
  return !in_any_family(term, kNumericKeypadFamilies);
}

bool erases_in_background(std::string_view term) {
  return in_any_family(term, kBackgroundEraseFamilies);
}

bool edits_in_place(std::string_view term) { return !in_any_family(term, kNoEditingFamilies); }

bool takes_cursor_shape(std::string_view term) { return in_any_family(term, kCursorShapeFamilies); }

void take_replies(std::string& bytes, TerminalReplies& replies) {
  constexpr std::string_view kReplyStart = "\x1b[?";
  constexpr std::string_view kStringStart = "\x1bP";
  std::string kept;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t string_start = bytes.find(kStringStart, at);
    std::size_t start = std::min(bytes.find(kReplyStart, at), string_start);
    if (!replies.position_reported) {
      int column = 0;
      const std::size_t report = find_position_report(bytes, at, column);
      if (report != std::string::npos && report < start) {
        replies.position_reported = true;
        replies.reported_column = column;
        kept.append(bytes, at, report - at);
        at = bytes.find('R', report) + 1;
        continue;
      }
    }
    if (start == std::string::npos) {
      // A reply's first bytes may end the buffer: they stay for the next read.
      kept.append(bytes, at, std::string::npos);
      break;
    }
    kept.append(bytes, at, start - at);
    std::size_t length = 0;
    if (start == string_start) {
      length = parse_string_reply(bytes, start, replies);
    } else {
      Reply reply;
      length = parse_reply(bytes, start, reply);
      if (length != 0 && length != std::string_view::npos) note_reply(reply, replies);
    }
    if (length == 0) {
      kept.append(bytes, start, std::string::npos);
      break;
    }
    if (length == std::string_view::npos) {
      const std::size_t skipped = start == string_start ? kStringStart.size() : kReplyStart.size();
      kept.append(bytes, start, skipped);
      at = start + skipped;
      continue;
    }
    at = start + length;
  }
  bytes = std::move(kept);
}

std::size_t unfinished_reply(std::string_view bytes, bool position_owed) {
  for (std::size_t start = bytes.rfind('\x1b'); start != std::string_view::npos;
       start = start == 0 ? std::string_view::npos : bytes.rfind('\x1b', start - 1)) {
    const std::string_view rest = bytes.substr(start);
    if (rest.starts_with("\x1bP")) {
      return rest.find("\x1b\\") == std::string_view::npos && rest.size() <= kLongestStringReply
                 ? start
                 : std::string_view::npos;
    }
    if (rest.starts_with("\x1b[?")) {
      const bool open = std::all_of(rest.begin() + 3, rest.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return is_parameter(b) || is_intermediate(b);
      });
      return open ? start : std::string_view::npos;
    }
    if (position_owed && rest.starts_with("\x1b[") && rest.size() > 2) {
      const bool open = std::all_of(rest.begin() + 2, rest.end(),
                                    [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
      return open ? start : std::string_view::npos;
    }
    // Any other ESC ends what could be a reply's start.
    return std::string_view::npos;
  }
  return std::string_view::npos;
}

bool repeats_characters(const TerminalReplies& replies, std::string_view term) {
  if (replies.position_reported) return replies.reported_column == kRepeatedColumn;
  return in_any_family(term, kRepeatFamilies);
}

bool fits_picture(TerminalSize size) {
  if (size.rows == 0 && size.columns == 0) return true;
  return size.rows >= kRows && size.columns >= kColumns;
}

Session::Session(TerminalFeatures features, const SessionOptions& options, std::uint8_t erase)
    : presenter_(features, glyph_bytes(options.codeset)), escape_timeout_(options.escape_timeout) {
  decoder_options_.erase = erase;
  decoder_options_.codeset = options.codeset;
  application_keypad_ = options.application_keypad;
}

Session::ModeStrings Session::mode_strings() const {
  const ModeState state{&replies_, application_keypad_, cursor_shape_sent_, notice_up_};
  return {enter_string(state), leave_string(presenter_.features(), state)};
}

termios Session::raw_modes() const {
  termios raw = tty::raw_modes(first_modes_);
  if (notice_up_) {
    // Ctrl-C alone raises SIGINT, whose handler gives the terminal back before the process ends:
    // the other keys that signal stay plain keys, thrown away with the rest.
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = kCtrlC;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  return raw;
}

// While the notice stands, the program's picture cannot be seen, so nothing typed may reach it:
// typed blind into a form the keys would fill its fields, and in a game they would play on behind
// the notice. They are dropped, not held: keys held until the picture comes back would still act
// on a picture the user typed them at without seeing it, perhaps long before. Whatever is read
// while the notice stands is thrown away, and what waits unread when the picture comes back goes
// too. The user can still end the program: Ctrl-C, as the notice says, raises SIGINT in the kernel
// (ISIG on, for that key alone), so it works whether or not the program reads keys, and the
// SIGINT handler gives the terminal back before the process ends as a Ctrl-C ends it (the shell
// reports status 130, as it does for the PC's break). The kitty flags are popped meanwhile, as
// Ctrl-C would come as a sequence under them.
void Session::set_notice(bool up) {
  if (notice_up_ == up) return;
  notice_up_ = up;
  if (replies_.kitty_keyboard) batch_ += up ? kKittyPop : kKittyPush;
  update_leave_string();
  tty::set_raw(raw_modes());
  // Thrown away by the next read of keys, on the side that reads them.
  if (!up) typed_at_notice_ = true;
}

void Session::update_leave_string() {
  const ModeStrings strings = mode_strings();
  tty::set_strings(strings.enter, strings.leave);
}

void Session::forget_shown() {
  size_ = query_size();
  presenter_.set_terminal_size(size_.rows, size_.columns);
  presenter_.invalidate();
  notice_shown_ = false;
}

std::unique_ptr<Session> Session::open(const TerminalEnvironment& environment,
                                       const SessionOptions& options, std::string& refusal) {
  refusal.clear();
  if (::isatty(tty::kInput) == 0) {
    refusal = "standard input is not a terminal";
  } else if (::isatty(tty::kOutput) == 0) {
    refusal = "standard output is not a terminal";
  } else if (!environment.term_set || environment.term.empty()) {
    refusal = "TERM is not set, so the terminal's type is unknown";
  } else if (environment.term == "dumb") {
    refusal = "TERM is \"dumb\": that terminal cannot show a full screen";
  } else if (in_family(environment.term, kVt52)) {
    refusal = "TERM is \"" + environment.term +
              "\": a VT52 takes none of the ANSI sequences the screen is drawn with";
  } else if (tty::held()) {
    refusal = "the terminal is held by another session";
  }
  if (!refusal.empty()) return nullptr;

  termios saved{};
  if (::tcgetattr(tty::kInput, &saved) != 0) {
    refusal = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  // A disabled erase character leaves DEL as Backspace, what most terminals send.
  const std::uint8_t erase = saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0x7F : saved.c_cc[VERASE];

  TerminalFeatures features;
  features.colour = options.colour;
  features.cursor_shape = options.cursor_shape;
  if (!tty::take(saved, tty::raw_modes(saved), enter_string(ModeState{}),
                 leave_string(features, ModeState{}))) {
    refusal = std::string("cannot switch the terminal to raw input: ") + std::strerror(errno);
    return nullptr;
  }

  const bool utf8 = options.codeset == Codeset::kUtf8;
  tty::write_all(tty::kOutput, query_string(utf8, options.cursor_shape));
  std::string typed;
  TerminalReplies replies;
  read_replies(options.query_timeout, typed, replies);
  features.synchronized_update = replies.synchronized_update;
  features.repeat_character = utf8 && repeats_characters(replies, environment.term);
  features.background_erase = erases_in_background(environment.term);
  features.insert_delete = edits_in_place(environment.term);
  features.left_right_margins = replies.left_right_margins;

  std::unique_ptr<Session> session(new Session(features, options, erase));
  session->replies_ = replies;
  session->first_modes_ = saved;
  // The leave string first: from the write on, the terminal has the key modes to be put back.
  session->update_leave_string();
  tty::write_all(tty::kOutput, key_modes(ModeState{&replies, options.application_keypad}));
  tty::watch_paste(brackets_pastes(replies));
  // A report that comes late must not read as a key.
  session->decoder_options_.position_report_expected = utf8 && !replies.position_reported;
  if (!replies.device_attributes) {
    session->replies_owed_ = true;
    session->owed_until_ = Clock::now() + kRepliesOwedFor;
    const std::size_t cut =
        unfinished_reply(typed, session->decoder_options_.position_report_expected);
    if (cut != std::string::npos) {
      session->reply_rest_ = typed.substr(cut);
      typed.erase(cut);
    }
  }
  session->pending_ = std::move(typed);
  session->last_input_ = Clock::now();
  session->forget_shown();
  session->presenter_.cursor_hidden();  // by the enter string
  session->open_ = true;
  return session;
}

Session::~Session() { close(); }

void Session::close() {
  if (!open_) return;
  open_ = false;
  tty::give_back();
}

void Session::close_after_hangup() {
  if (!open_) return;
  open_ = false;
  tty::give_back_after_hangup();
}

void Session::give_back() {
  if (!open_ || given_back_) return;
  given_back_ = true;
  pending_.clear();
  decoder_state_ = {};
  tty::give_back();
}

// The modes given back are those found at the start, not those found now: a program run while
// the terminal was given back (a shell-out) may have left it raw (stty raw -echo), and keeping
// that would leave the user's shell without echo or line editing after the program.
void Session::take_back_now() {
  if (!open_) return;
  const ModeStrings strings = mode_strings();
  if (!tty::take(first_modes_, raw_modes(), strings.enter, strings.leave)) return;
  given_back_ = false;
  forget_shown();
  presenter_.cursor_hidden();  // by the enter string
}

void Session::take_events(bool repaint) {
  const unsigned events = tty::take_events();
  if (events == 0) return;
  // The size is asked again after a stop too: the terminal may have been resized meanwhile, and
  // the resize told only to the shell that had it then. After either, what the terminal shows is
  // unknown.
  forget_shown();
  if (repaint && have_picture_) {
    if (presenter_has_picture_) last_picture_ = presenter_.last_presented();
    show(last_picture_);
  }
}

void Session::present(const Picture& picture) {
  if (!open_) return;
  take_back();
  take_events(false);
  show(picture);
}

void Session::show(const Picture& picture) {
  have_picture_ = true;
  batch_.clear();
  if (!fits_picture(size_)) {
    if (&picture != &last_picture_) last_picture_ = picture;
    presenter_has_picture_ = false;
    if (!notice_shown_) {
      set_notice(true);
      batch_ += size_notice(size_, presenter_.features().synchronized_update);
      notice_shown_ = true;
      presenter_.invalidate();
    }
  } else {
    notice_shown_ = false;
    set_notice(false);
    presenter_has_picture_ = false;  // until it has presented it whole
    presenter_.present(picture, batch_);
    presenter_has_picture_ = true;
    // The presenter sets the cursor's shape whenever it shows the cursor; from then on leaving
    // puts back the shape the terminal reported, or its default where it reported none (and not
    // before: the user's own shape stays).
    if (!cursor_shape_sent_ && presenter_.features().cursor_shape && picture.cursor_on_screen()) {
      cursor_shape_sent_ = true;
      update_leave_string();
    }
  }
  if (batch_.empty() || output_gone_) return;
  switch (tty::write_batch(batch_)) {
    case tty::BatchWrite::kWritten:
      break;
    case tty::BatchWrite::kGone:
      output_gone_ = true;
      break;
    case tty::BatchWrite::kHeldOff:
      // A signal's handler is giving the terminal back: once it is taken again, draw it whole.
      forget_shown();
      break;
  }
}

namespace {
// Whether the terminal has sent bytes that have not been read yet.
bool input_waiting() {
  pollfd p{tty::kInput, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}
}  // namespace

void Session::decode_into(std::span<std::uint16_t> out, ReadResult& result) {
  if (typed_at_notice_) {
    typed_at_notice_ = false;
    discard_input();
  }
  if (notice_up_) {
    // Nothing typed at the notice reaches the program (see set_notice).
    discard_keys({reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()},
                 decoder_options_, decoder_state_);
    pending_.clear();
    return;
  }
  // The Esc timeout has passed only when no byte came for that long: bytes that arrived while the
  // program was busy and still wait in the kernel may be the rest of a sequence cut by a read.
  const bool timed_out =
      !pending_.empty() && Clock::now() - last_input_ >= escape_timeout_ && !input_waiting();
  std::size_t used = 0;
  while (result.count < out.size() && used < pending_.size()) {
    const std::span<const std::uint8_t> rest(
        reinterpret_cast<const std::uint8_t*>(pending_.data()) + used, pending_.size() - used);
    KeyResult key = decode_key(rest, timed_out, decoder_options_, decoder_state_);
    if (key.status == KeyStatus::kNeedMore) {
      if (!timed_out) break;
      // A sequence that still wants more after the timeout never ends: drop its first byte.
      key.status = KeyStatus::kDiscard;
      key.length = 1;
    }
    const std::size_t length = std::clamp<std::size_t>(key.length, 1, rest.size());
    if (key.status == KeyStatus::kKey) out[result.count++] = key.word;
    used += length;
  }
  pending_.erase(0, used);
  // Asked only while something is being thrown away, for note_input.
  if (decoder_state_.skipping != Skipping::kNothing && pending_.empty()) {
    nothing_was_waiting_ = !input_waiting();
  }
}

Session::Wait Session::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {{tty::kInput, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? Wait::kWoken : Wait::kHangup;
  if (ready == 0) return Wait::kTimeout;
  if ((fds[1].revents & POLLIN) != 0) {
    tty::drain_wake();
    return Wait::kWoken;
  }
  const short input = fds[0].revents;
  if ((input & POLLIN) == 0) {
    return (input & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Wait::kHangup : Wait::kTimeout;
  }
  char chunk[kReadChunk];
  const ssize_t n = ::read(tty::kInput, chunk, sizeof chunk);
  if (n > 0) {
    note_input();
    const std::string_view bytes(chunk, static_cast<std::size_t>(n));
    tty::note_input(bytes);
    if (replies_owed_) {
      pending_ += reply_rest_;
      reply_rest_.clear();
    }
    pending_ += bytes;
    if (replies_owed_) take_late_replies();
    return Wait::kInput;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Wait::kWoken;
  // End of input (0) or an error such as EIO: the terminal has gone.
  return Wait::kHangup;
}

void Session::note_input() {
  const Clock::time_point now = Clock::now();
  // A terminal sends a sequence's bytes together: after a pause, whatever was being thrown away
  // has ended, and what comes now is new. Not when the bytes were already waiting while the
  // program was busy: then they came together with the ones before.
  if (now - last_input_ >= escape_timeout_ && nothing_was_waiting_) decoder_state_ = {};
  last_input_ = now;
}

void Session::take_late_replies() {
  TerminalReplies late;
  late.position_reported = !decoder_options_.position_report_expected;
  take_replies(pending_, late);
  if (late.position_reported) decoder_options_.position_report_expected = false;
  if (late.device_attributes) {
    replies_owed_ = false;
    return;
  }
  const std::size_t cut = unfinished_reply(pending_, decoder_options_.position_report_expected);
  if (cut != std::string::npos) {
    reply_rest_ = pending_.substr(cut);
    pending_.erase(cut);
  }
}

void Session::settle_owed(std::string bytes) {
  TerminalReplies late;
  late.position_reported = true;
  take_replies(bytes, late);
  const std::size_t cut =
      late.device_attributes ? std::string::npos : unfinished_reply(bytes, false);
  reply_rest_ = cut == std::string::npos ? std::string() : bytes.substr(cut);
  if (late.device_attributes) replies_owed_ = false;
}

int Session::escape_wait_ms() const {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(last_input_ + escape_timeout_ - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

ReadResult Session::read_keys(std::span<std::uint16_t> out, bool block) {
  ReadResult result;
  if (!open_) {
    result.hung_up = true;
    return result;
  }
  take_back();
  if (replies_owed_ && Clock::now() >= owed_until_) {
    // A terminal that sent the start of an answer and never its rest: that start is no key.
    replies_owed_ = false;
    reply_rest_.clear();
  }
  for (;;) {
    take_events(true);
    decode_into(out, result);
    if (result.count == out.size()) return result;
    const bool waiting = block && result.count == 0;
    const int timeout = !waiting ? 0 : pending_.empty() ? -1 : escape_wait_ms();
    switch (wait_for_input(timeout)) {
      case Wait::kInput:
      case Wait::kWoken:
        continue;
      case Wait::kHangup:
        result.hung_up = true;
        return result;
      case Wait::kTimeout:
        // While waiting, a timeout is the Esc timeout passing: decode again.
        if (waiting) continue;
        return result;
    }
  }
}

void Session::ring_bell() {
  constexpr std::string_view kBell = "\a";
  if (!open_ || output_gone_) return;
  if (tty::write_batch(kBell) == tty::BatchWrite::kGone) output_gone_ = true;
}

void Session::discard_input() {
  // What was thrown away may end in the first part of a sequence whose rest is still to come: the
  // decoder is told, so that the rest is thrown away too and does not arrive as typed keys.
  // The terminal's queue is read, not flushed: paste brackets among it are followed.
  std::string discarded = std::move(pending_);
  pending_.clear();
  if (open_) {
    for (int i = 0; i < kDrainReads; ++i) {
      pollfd p{tty::kInput, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      char sink[kReadChunk];
      const ssize_t n = ::read(tty::kInput, sink, sizeof sink);
      if (n <= 0) break;
      note_input();
      tty::note_input(std::string_view(sink, static_cast<std::size_t>(n)));
      discarded.append(sink, static_cast<std::size_t>(n));
      // Only the end of what was thrown away can hold a cut sequence.
      if (discarded.size() > 2 * kReadChunk) discarded.erase(0, discarded.size() - kReadChunk);
    }
  }
  // While answers are owed, what was thrown away may have ended a cut one or started another.
  if (replies_owed_ && (!reply_rest_.empty() || !discarded.empty())) {
    settle_owed(reply_rest_ + discarded);
  }
  discard_keys({reinterpret_cast<const std::uint8_t*>(discarded.data()), discarded.size()},
               decoder_options_, decoder_state_);
}

}  // namespace wendril::terminal
