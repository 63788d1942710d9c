/*
 * Matches one terminal reply at the front of a byte buffer. read_reply clears the result and picks
 * a reader by the opening bytes. Each reader scans forward and answers kNone when the bytes break
 * its form, kUnfinished when they run out first, or kReply with the bytes used in length.
 * Parameters may already be filled in when the answer is kUnfinished or kNone, so the result
 * counts only after kReply.
 */
#include "wendril/terminal/reply_grammar.h"

#include <algorithm>

namespace wendril::terminal {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kPrivateStart = "\x1b[?";
constexpr std::string_view kStringStart = "\x1bP";
constexpr std::string_view kControlStart = "\x1b[";
constexpr std::string_view kStringEnd = "\x1b\\";
constexpr char kPositionFinal = 'R';
// Clamping after each digit keeps value * 10 + 9 at 10,000,009 or less, so a long run of digits
// cannot overflow an int.
constexpr int kValueCap = 1'000'000;

constexpr bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7E).
constexpr bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

void add_parameter(Reply& reply, int value) {
  if (reply.parameter_count < Reply::kMaxParameters)
    reply.parameters[reply.parameter_count] = value;
  // Counts dropped parameters too, so the count can exceed kMaxParameters and is no bound for
  // indexing the array.
  ++reply.parameter_count;
}

// CSI ? parameters intermediates final, from `at`, the first byte after the ?.
ReplyRead read_private(std::string_view bytes, Reply& reply) {
  std::size_t i = kPrivateStart.size();
  int value = 0;
  bool have_value = false;
  while (i < bytes.size() && is_parameter(static_cast<unsigned char>(bytes[i]))) {
    const char c = bytes[i++];
    if (is_digit(c)) {
      value = std::min(value * 10 + (c - '0'), kValueCap);
      have_value = true;
    } else {
      // Any non-digit parameter byte separates, and an empty field before it counts as 0: "1;;3"
      // gives 1, 0, 3, but "1;" gives only 1.
      add_parameter(reply, have_value ? value : 0);
      value = 0;
      have_value = false;
    }
  }
  if (have_value) add_parameter(reply, value);
  const std::size_t intermediates = i;
  while (i < bytes.size() && is_intermediate(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i == bytes.size()) return ReplyRead::kUnfinished;
  if (!is_final(static_cast<unsigned char>(bytes[i]))) return ReplyRead::kNone;
  reply.form = ReplyForm::kPrivate;
  reply.intermediates = bytes.substr(intermediates, i - intermediates);
  reply.final_byte = bytes[i];
  reply.length = i + 1;
  return ReplyRead::kReply;
}

// CSI row ; column R: two fields of digits, either empty.
ReplyRead read_position(std::string_view bytes, Reply& reply) {
  std::size_t i = kControlStart.size();
  int numbers[2] = {0, 0};
  std::size_t field = 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (is_digit(c)) {
      numbers[field] = std::min(numbers[field] * 10 + (c - '0'), kValueCap);
    } else if (c == ';' && field == 0) {
      field = 1;
    } else {
      break;
    }
  }
  if (i == bytes.size()) return ReplyRead::kUnfinished;
  // A second semicolon stops the scan and fails here, as does a lone number; "12;40R" gives 12 and
  // 40.
  if (bytes[i] != kPositionFinal || field != 1) return ReplyRead::kNone;
  reply.form = ReplyForm::kPosition;
  add_parameter(reply, numbers[0]);
  add_parameter(reply, numbers[1]);
  reply.final_byte = kPositionFinal;
  reply.length = i + 1;
  return ReplyRead::kReply;
}

// DCS body ST: the body printable ASCII (as every answer to DECRQSS is), not empty, and no longer
// than an answer to the queries may be. As the key decoder reads strings, any other byte would end
// the string or make it none (a control after ESC P is Alt-P and that control).
ReplyRead read_string(std::string_view bytes, Reply& reply) {
  std::size_t i = kStringStart.size();
  while (i < bytes.size() && is_printable(bytes[i])) ++i;
  const std::size_t body = i - kStringStart.size();
  // Tested before the end of input, so an overlong string is refused at once instead of staying
  // unfinished.
  if (body > kLongestStringReply - kStringStart.size()) return ReplyRead::kNone;
  if (i == bytes.size()) return ReplyRead::kUnfinished;
  if (body == 0 || bytes[i] != kEscape) return ReplyRead::kNone;
  // The ESC may be the first half of ST, so the next byte must decide.
  if (i + 1 == bytes.size()) return ReplyRead::kUnfinished;
  if (bytes.substr(i, kStringEnd.size()) != kStringEnd) return ReplyRead::kNone;
  reply.form = ReplyForm::kString;
  reply.body = bytes.substr(kStringStart.size(), body);
  reply.length = i + kStringEnd.size();
  return ReplyRead::kReply;
}

}  // namespace

ReplyRead read_reply(std::string_view bytes, bool position_owed, Reply& reply) {
  reply = Reply{};
  if (bytes.empty() || bytes[0] != kEscape) return ReplyRead::kNone;
  if (bytes.starts_with(kStringStart)) return read_string(bytes, reply);
  if (bytes.starts_with(kPrivateStart)) return read_private(bytes, reply);
  // xterm sends Shift-F3 as CSI 1 ; 2 R, the same shape as a position, so only an owed reply is
  // read as one.
  if (position_owed && bytes.starts_with(kControlStart) && bytes.size() > kControlStart.size()) {
    return read_position(bytes, reply);
  }
  return ReplyRead::kNone;
}

}  // namespace wendril::terminal
