#include "wendril/terminal/replies.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "queries.h"
#include "tty.h"
#include "wendril/terminal/controls.h"
#include "wendril/terminal/identification.h"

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
      replies.synchronized_update = mode_known(setting);
    }
    const bool reported_one = setting >= kModeSet && setting <= kModePermanentlyReset;
    const int reported = reported_one ? setting : kModeNotReported;
    if (reply.parameters[0] == kBracketedPasteMode) replies.bracketed_paste = reported;
    if (reply.parameters[0] == kMetaSendsEscapeMode) replies.meta_sends_escape = reported;
    if (reply.parameters[0] == kKeypadMode) replies.application_keypad = reported;
    if (reply.parameters[0] == kLeftRightMarginMode) {
      replies.left_right_margins = mode_known(setting);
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
  return known_to_repeat(term);
}

}  // namespace wendril::terminal
