// The forms of the terminal's replies to queries, read by one grammar: the session takes the
// answers to its start-up queries out of the input with it, and the key decoder throws the same
// replies away as no keys, so that the two cannot disagree on what a reply is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wendril::terminal {

enum class ReplyForm : std::uint8_t {
  // CSI ? parameters intermediates final: DA1 (CSI ? ... c), DECRPM (CSI ? mode ; setting $ y),
  // the kitty keyboard flags (CSI ? flags u).
  kPrivate,
  // CSI row ; column R, the cursor position report (either number may be empty: the default).
  kPosition,
  // DCS body ST, the body printable: the answer to DECRQSS (DCS 1 $ r setting ST, DCS 0 $ r ST
  // for no such setting).
  kString,
};

struct Reply {
  static constexpr std::size_t kMaxParameters = 16;
  ReplyForm form = ReplyForm::kPrivate;
  std::size_t length = 0;  // bytes from the ESC to the final byte or the string's end
  // kPrivate and kPosition: the parameters, an empty one as 0 (past kMaxParameters they are
  // counted, not kept).
  std::array<int, kMaxParameters> parameters{};
  std::size_t parameter_count = 0;
  std::string_view intermediates;  // kPrivate
  char final_byte = 0;             // kPrivate and kPosition
  std::string_view body;           // kString: between ESC P and ST

  [[nodiscard]] int parameter(std::size_t i) const {
    return i < parameter_count && i < kMaxParameters ? parameters[i] : 0;
  }
};

enum class ReplyRead : std::uint8_t {
  kReply,       // `reply` is filled in
  kUnfinished,  // the bytes are the start of a reply whose rest has not come
  kNone,        // no reply starts here
};

// The longest DCS string taken for a reply, ESC P and its body; a longer one is none (the key
// decoder throws strings away however long they are).
inline constexpr std::size_t kLongestStringReply = 64;

// Reads the reply at the front of `bytes` (which start with ESC). A position report counts only
// where `position_owed` (a cursor position request is outstanding): otherwise its bytes are a key
// (xterm's modified F3 is CSI 1 ; m R). The introducer must be whole for a reply to be unfinished:
// a lone ESC, or ESC [ with nothing after it, is none yet.
[[nodiscard]] ReplyRead read_reply(std::string_view bytes, bool position_owed, Reply& reply);

}  // namespace wendril::terminal
