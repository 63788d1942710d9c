#include "wendril/terminal/replies.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "queries.h"
#include "tty.h"
#include "wendril/terminal/controls.h"
#include "wendril/terminal/identification.h"
#include "wendril/terminal/reply_grammar.h"

namespace wendril::terminal {
namespace {

using Clock = std::chrono::steady_clock;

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
constexpr std::string_view kRepeatTestGlyph = "\xe2\x95\x90";
constexpr std::string_view kRepeatOnce = "\x1b[b";
constexpr std::string_view kPositionRequest = "\x1b[6n";
constexpr std::string_view kEraseLine = "\x1b[2K";
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view kLastQuery = "\x1b[c";
// Where the REP test leaves the cursor on a terminal that repeats.
constexpr int kRepeatedColumn = 3;

constexpr int kSynchronizedUpdateMode = 2026;
constexpr int kBracketedPasteMode = 2004;
constexpr int kMetaSendsEscapeMode = 1036;
constexpr int kKeypadMode = 66;  // DECNKM: set while the keypad is in application mode
constexpr int kLeftRightMarginMode = 69;

constexpr std::size_t kReadChunk = 4096;

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void note_private(const Reply& reply, TerminalReplies& replies) {
  if (reply.final_byte == 'u' && reply.intermediates.empty()) replies.kitty_keyboard = true;
  if (reply.final_byte == 'c' && reply.intermediates.empty()) {
    replies.device_attributes = true;
    replies.conformance_level = reply.parameter(0);
  }
  if (reply.final_byte == 'y' && reply.intermediates == "$" && reply.parameter_count == 2) {
    const int mode = reply.parameter(0);
    const int setting = reply.parameter(1);
    if (mode == kSynchronizedUpdateMode) replies.synchronized_update = mode_known(setting);
    const bool reported_one = setting >= kModeSet && setting <= kModePermanentlyReset;
    const int reported = reported_one ? setting : kModeNotReported;
    if (mode == kBracketedPasteMode) replies.bracketed_paste = reported;
    if (mode == kMetaSendsEscapeMode) replies.meta_sends_escape = reported;
    if (mode == kKeypadMode) replies.application_keypad = reported;
    if (mode == kLeftRightMarginMode) {
      replies.left_right_margins = mode_known(setting);
      replies.left_right_margins_setting = reported;
    }
  }
}

// The answer to DECRQSS for DECSCUSR ("1 $ r Ps SP q") gives the cursor's style; a terminal that
// knows no such setting answers "0 $ r" with nothing after it.
void note_string(std::string_view body, TerminalReplies& replies) {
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
}

// A position report is taken only while none has come: keys that look alike (xterm's modified F3,
// ESC [ 1 ; m R) can only be typed in the moment before the report comes, and only while it is
// awaited.
void note_reply(const Reply& reply, TerminalReplies& replies) {
  switch (reply.form) {
    case ReplyForm::kPrivate:
      note_private(reply, replies);
      break;
    case ReplyForm::kPosition:
      replies.position_reported = true;
      replies.reported_column = reply.parameter(1);
      break;
    case ReplyForm::kString:
      note_string(reply.body, replies);
      break;
  }
}

}  // namespace

// The cursor's style is asked only of a terminal that takes DECSCUSR: it is put back only where a
// shape was set, and a terminal that parses no DCS string (the Linux console) would print it.
std::string query_string(bool utf8, bool cursor_shape) {
  std::string s(kKittyQuery);
  for (const std::string_view query : kModeQueries) s += query;
  if (utf8) {
    for (const std::string_view part :
         {controls::kCursorHome, kRepeatTestGlyph, kRepeatOnce, kPositionRequest,
          controls::kCursorHome, controls::kResetPen, kEraseLine}) {
      s += part;
    }
  }
  if (cursor_shape) s += kCursorStyleQuery;
  s += kLastQuery;
  return s;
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

void take_replies(std::string& bytes, TerminalReplies& replies) {
  std::string kept;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t start = bytes.find('\x1b', at);
    if (start == std::string::npos) {
      kept.append(bytes, at, std::string::npos);
      break;
    }
    kept.append(bytes, at, start - at);
    Reply reply;
    const std::string_view rest = std::string_view(bytes).substr(start);
    switch (read_reply(rest, !replies.position_reported, reply)) {
      case ReplyRead::kReply:
        note_reply(reply, replies);
        at = start + reply.length;
        break;
      case ReplyRead::kUnfinished:
        // A reply's first bytes end the buffer: they stay for the next read.
        kept.append(rest);
        at = bytes.size();
        break;
      case ReplyRead::kNone:
        kept += '\x1b';
        at = start + 1;
        break;
    }
  }
  bytes = std::move(kept);
}

// Where take_replies stops: the replies before it are passed over as it takes them.
std::size_t unfinished_reply(std::string_view bytes, bool position_owed) {
  for (std::size_t start = bytes.find('\x1b'); start != std::string_view::npos;) {
    Reply reply;
    switch (read_reply(bytes.substr(start), position_owed, reply)) {
      case ReplyRead::kUnfinished:
        return start;
      case ReplyRead::kReply:
        start = bytes.find('\x1b', start + reply.length);
        break;
      case ReplyRead::kNone:
        start = bytes.find('\x1b', start + 1);
        break;
    }
  }
  return std::string_view::npos;
}

bool repeats_characters(const TerminalReplies& replies, std::string_view term) {
  if (replies.position_reported) return replies.reported_column == kRepeatedColumn;
  return known_to_repeat(term);
}

}  // namespace wendril::terminal
