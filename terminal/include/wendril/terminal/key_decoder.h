// Terminal input bytes to PC keyboard-buffer words. A pure, clock-free decoder: the caller keeps
// the bytes between reads and owns the Esc timeout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wendril::terminal {

enum class KeyStatus : std::uint8_t {
  kKey,       // `word` is the key; `length` bytes were used
  kNeedMore,  // the bytes begin a sequence that is not complete: call again with more bytes, or
              // with `timed_out` once the Esc timeout has passed
  kDiscard,   // the first `length` bytes are no key (unknown, malformed, a terminal report): drop
              // them
};

struct KeyResult {
  KeyStatus status = KeyStatus::kNeedMore;
  std::uint16_t word = 0;  // scan code high, character low
  std::size_t length = 0;
};

struct KeyDecoderOptions {
  // The terminal's erase character (termios VERASE): that byte is Backspace, the other of
  // 0x08 / 0x7F is Ctrl-H or Ctrl-Backspace. Any value but 0x08 counts as 0x7F: the Backspace key
  // sends one of the two whatever else the terminal's erase character has been set to.
  std::uint8_t erase = 0x7F;
  // A cursor position request (CSI 6 n) is outstanding, so CSI r;c R is its report, not a key.
  bool position_report_expected = false;
};

// Decodes the key at the front of `input`. Words are those a 101-key PC's BIOS stores in its
// type-ahead buffer (grey keys with character 0xE0, enhanced-only combinations with character
// 0xF0, keypad Enter and / with scan 0xE0); the BIOS keyboard service turns them into what the
// program may see. `timed_out` says that no further byte came within the Esc timeout, so an
// unfinished sequence stands as it is (a lone ESC is the Esc key). Empty input needs more.
[[nodiscard]] KeyResult decode_key(std::span<const std::uint8_t> input, bool timed_out,
                                   const KeyDecoderOptions& options = {});

}  // namespace wendril::terminal
