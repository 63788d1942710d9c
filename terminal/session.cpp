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
// first of several. Bracketed paste is turned off with the key modes, once the terminal has said
// whether it had it on.
constexpr std::string_view kEnterModes[] = {
    "\x1b[?1049h", "\x1b[?7l",    "\x1b[?25l",   "\x1b[?9l",    "\x1b[?1000l", "\x1b[?1002l",
    "\x1b[?1003l", "\x1b[?1005l", "\x1b[?1006l", "\x1b[?1015l", "\x1b[?1004l",
    "\x1b(B",  // ASCII as the character set the glyphs start from
};
// The kitty keyboard protocol's flag 1 (disambiguate): Esc and the Ctrl and Alt keys arrive as
// unambiguous sequences. The alternate screen has its own stack, so push after entering it and pop
// before leaving it.
constexpr std::string_view kKittyPush = "\x1b[>1u";
// While the program runs: Alt as an ESC before the key (xterm's metaSendsEscape, mode 1036), which
// other terminals do already, rather than a character with its eighth bit set; and the keypad in
// application mode (DECKPAM), so that its keys are told from the main keyboard's (Enter, + - * /)
// where the terminal honours it. Both are put back as the terminal said they were.
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036l";
constexpr std::string_view kApplicationKeypad = "\x1b=";
constexpr std::string_view kNumericKeypad = "\x1b>";
constexpr std::string_view kKittyPop = "\x1b[<u";
// Mouse reports, once the program has asked for the mouse: presses and releases (1000), motion
// while a button is held (1002), in the SGR encoding (1006), which has no limit on the column and
// tells which button was released. Off again on every way out and every give-back.
constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Reports kept for the host at most; a flood beyond is dropped, as the mouse moves on anyway.
constexpr std::size_t kMaxMouseReports = 256;
// Queries, one entry each: the kitty protocol's flags, whether modes 2026 (synchronized update),
// 2004 (bracketed paste), 1036 (Alt as ESC first) and 66 (the application keypad) are known and
// set (the last three to be put back as they were), 69 (left and right margins), a test of REP, and
// the primary device attributes, which every terminal answers and answers last. The REP test writes
// a box-drawing character (U+2550, as the PC's glyphs are mostly outside ASCII) at the top-left
// corner, repeats it once and asks where the cursor is: some terminals (tmux) repeat only ASCII
// characters. The first picture clears the screen, so the test leaves nothing behind. Where the
// terminal does not take UTF-8 the test is left out (its bytes would be C1 controls there).
constexpr std::string_view kKittyQuery = "\x1b[?u";
constexpr std::string_view kModeQueries[] = {"\x1b[?2026$p", "\x1b[?2004$p", "\x1b[?1036$p",
                                             "\x1b[?66$p", "\x1b[?69$p"};
constexpr std::string_view kRepeatTest = "\x1b[H\xe2\x95\x90\x1b[b\x1b[6n";
constexpr std::string_view kLastQuery = "\x1b[c";
// Where the REP test leaves the cursor on a terminal that repeats.
constexpr int kRepeatedColumn = 3;
// Families known to repeat any character, for a terminal that answers no request.
constexpr std::string_view kRepeatFamilies[] = {"xterm",     "foot",    "kitty",
                                                "alacritty", "wezterm", "contour"};
constexpr std::string_view kEndUpdate = "\x1b[?2026l";
// Leaving, in this order (see leave_string): what only some terminals were given, then the pen
// reset and these, the alternate screen last so that the user's screen comes back as it was.
constexpr std::string_view kResetPen = "\x1b[0m";
// The picture cleared, in the default colours, before the alternate screen is left: a terminal
// that has no alternate screen (GNU screen without altscreen) would keep it otherwise.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kAsciiSet = "\x1b(B";
constexpr std::string_view kDefaultCursorShape = "\x1b[0 q";
constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
constexpr std::string_view kLeaveModes[] = {"\x1b[?7h", "\x1b[?25h", "\x1b[?1049l"};

constexpr int kSynchronizedUpdateMode = 2026;
constexpr int kBracketedPasteMode = 2004;
constexpr int kMetaSendsEscapeMode = 1036;
constexpr int kKeypadMode = 66;  // DECNKM: set while the keypad is in application mode
constexpr int kLeftRightMarginMode = 69;
// DECRPM values: 1 set, 2 reset, 3 permanently set, 4 permanently reset, 0 not recognised.
constexpr int kFirstKnownSetting = 1;
constexpr int kLastKnownSetting = 3;
constexpr bool is_set(int setting) { return setting == 1 || setting == 3; }
constexpr bool is_known(int setting) {
  return setting >= kFirstKnownSetting && setting <= kLastKnownSetting;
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

// What the session changes for the keys once the terminal has said how it had them (so that
// leaving can put them back): bracketed paste off, Alt as ESC first, the keypad's application
// mode where it is taken, the kitty flags where the terminal has them.
std::string key_modes(const TerminalReplies& replies, bool application_keypad) {
  std::string s(kBracketedPasteOff);
  s += kMetaSendsEscapeOn;
  if (application_keypad) s += kApplicationKeypad;
  if (replies.kitty_keyboard) s += kKittyPush;
  return s;
}

// `replies` is null before the terminal has answered: the key modes are not changed yet.
std::string enter_string(const TerminalReplies* replies, bool application_keypad) {
  std::string s;
  for (const std::string_view mode : kEnterModes) s += mode;
  if (replies != nullptr) s += key_modes(*replies, application_keypad);
  return s;
}

// Leaving puts back what the session changed and the terminal said was otherwise: the kitty flags
// pushed, bracketed paste where it was on, Alt and the keypad as they were, the cursor's shape
// once one was sent.
std::string leave_string(const TerminalFeatures& features, const TerminalReplies* replies,
                         bool cursor_shape_sent, bool application_keypad) {
  std::string s;
  // A batch cut short by a signal may have left the terminal holding back its output, in insert
  // mode or inside margins, or with the line-drawing set in place of ASCII.
  if (features.synchronized_update) s += kEndUpdate;
  s += kAsciiSet;
  if (replies != nullptr && replies->kitty_keyboard) s += kKittyPop;
  s += kResetPen;
  s += kPresenterModesReset;
  if (cursor_shape_sent) s += kDefaultCursorShape;
  if (replies != nullptr) {
    if (replies->bracketed_paste) s += kBracketedPasteOn;
    s += replies->meta_sends_escape ? kMetaSendsEscapeOn : kMetaSendsEscapeOff;
    if (application_keypad && !replies->application_keypad) s += kNumericKeypad;
  }
  s += kClearScreen;
  for (const std::string_view mode : kLeaveModes) s += mode;
  return s;
}

std::string query_string(bool utf8) {
  std::string s(kKittyQuery);
  for (const std::string_view query : kModeQueries) s += query;
  if (utf8) s += kRepeatTest;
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
    if (reply.parameters[0] == kBracketedPasteMode) replies.bracketed_paste = is_set(setting);
    if (reply.parameters[0] == kMetaSendsEscapeMode) replies.meta_sends_escape = is_set(setting);
    if (reply.parameters[0] == kKeypadMode) replies.application_keypad = is_set(setting);
    if (reply.parameters[0] == kLeftRightMarginMode) {
      replies.left_right_margins = is_known(setting);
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

// The two lines of the notice on a terminal too small for the picture, centred.
std::string size_notice(TerminalSize size, bool synchronized) {
  const std::string lines[] = {
      "The screen needs a terminal of " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
          ".",
      "This one is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
  };
  std::string out;
  if (synchronized) out += "\x1b[?2026h";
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
  std::string kept;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t start = bytes.find(kReplyStart, at);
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
    Reply reply;
    const std::size_t length = parse_reply(bytes, start, reply);
    if (length == 0) {
      kept.append(bytes, start, std::string::npos);
      break;
    }
    if (length == std::string_view::npos) {
      kept.append(bytes, start, kReplyStart.size());
      at = start + kReplyStart.size();
      continue;
    }
    note_reply(reply, replies);
    at = start + length;
  }
  bytes = std::move(kept);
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
  ModeStrings strings{
      enter_string(&replies_, application_keypad_),
      leave_string(presenter_.features(), &replies_, cursor_shape_sent_, application_keypad_)};
  if (mouse_reporting_) {
    strings.enter += kMouseReportsOn;
    strings.leave.insert(0, kMouseReportsOff);
  }
  return strings;
}

void Session::report_mouse() {
  if (!open_ || mouse_reporting_) return;
  mouse_reporting_ = true;
  update_leave_string();
  if (!given_back_ && !output_gone_ && !tty::write_all(tty::kOutput, kMouseReportsOn)) {
    output_gone_ = true;
  }
}

std::vector<MouseReport> Session::take_mouse_reports() {
  std::vector<MouseReport> reports;
  reports.swap(mouse_reports_);
  return reports;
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
  if (!tty::take(saved, tty::raw_modes(saved), enter_string(nullptr, false),
                 leave_string(features, nullptr, false, false))) {
    refusal = std::string("cannot switch the terminal to raw input: ") + std::strerror(errno);
    return nullptr;
  }

  const bool utf8 = options.codeset == Codeset::kUtf8;
  tty::write_all(tty::kOutput, query_string(utf8));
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
  // The leave string first: from the write on, the terminal has the key modes to be put back.
  session->update_leave_string();
  tty::write_all(tty::kOutput, key_modes(replies, options.application_keypad));
  // A report that comes late must not read as a key.
  session->decoder_options_.position_report_expected = utf8 && !replies.position_reported;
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

void Session::give_back() {
  if (!open_ || given_back_) return;
  given_back_ = true;
  pending_.clear();
  decoder_state_ = {};
  tty::give_back();
}

void Session::take_back_now() {
  if (!open_) return;
  termios saved{};
  if (::tcgetattr(tty::kInput, &saved) != 0) return;
  const ModeStrings strings = mode_strings();
  if (!tty::take(saved, tty::raw_modes(saved), strings.enter, strings.leave)) return;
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
      batch_ = size_notice(size_, presenter_.features().synchronized_update);
      notice_shown_ = true;
      presenter_.invalidate();
    }
  } else {
    notice_shown_ = false;
    presenter_has_picture_ = false;  // until it has presented it whole
    presenter_.present(picture, batch_);
    presenter_has_picture_ = true;
    // The presenter sets the cursor's shape whenever it shows the cursor; from then on leaving
    // puts the terminal's default shape back (and not before: the user's own shape stays).
    if (!cursor_shape_sent_ && presenter_.features().cursor_shape && picture.cursor_on_screen()) {
      cursor_shape_sent_ = true;
      update_leave_string();
    }
  }
  if (batch_.empty() || output_gone_) return;
  if (!tty::write_all(tty::kOutput, batch_)) output_gone_ = true;
}

namespace {
// Whether the terminal has sent bytes that have not been read yet.
bool input_waiting() {
  pollfd p{tty::kInput, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}
}  // namespace

void Session::decode_into(std::span<std::uint16_t> out, ReadResult& result) {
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
    if (key.status == KeyStatus::kMouse && mouse_reports_.size() < kMaxMouseReports) {
      mouse_reports_.push_back(decode_mouse_report(rest.first(length)));
    }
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
    pending_.append(chunk, static_cast<std::size_t>(n));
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
  for (;;) {
    take_events(true);
    decode_into(out, result);
    if (result.count == out.size()) return result;
    const bool waiting = block && result.count == 0 && mouse_reports_.empty();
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

void Session::discard_input() {
  // What was thrown away may end in the first part of a sequence whose rest is still to come: the
  // decoder is told, so that the rest is thrown away too and does not arrive as typed keys.
  std::string discarded = std::move(pending_);
  pending_.clear();
  if (open_) {
    ::tcflush(tty::kInput, TCIFLUSH);
    for (int i = 0; i < kDrainReads; ++i) {
      pollfd p{tty::kInput, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      char sink[kReadChunk];
      const ssize_t n = ::read(tty::kInput, sink, sizeof sink);
      if (n <= 0) break;
      note_input();
      discarded.append(sink, static_cast<std::size_t>(n));
      // Only the end of what was thrown away can hold a cut sequence.
      if (discarded.size() > 2 * kReadChunk) discarded.erase(0, discarded.size() - kReadChunk);
    }
  }
  discard_keys({reinterpret_cast<const std::uint8_t*>(discarded.data()), discarded.size()},
               decoder_options_, decoder_state_);
}

}  // namespace wendril::terminal
