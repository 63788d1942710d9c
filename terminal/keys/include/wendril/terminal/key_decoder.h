// Terminal input bytes to PC keyboard-buffer words. A pure, clock-free decoder: the caller keeps
// the bytes between reads and owns the Esc timeout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "wendril/terminal/charset.h"

namespace wendril::terminal {

enum class KeyStatus : std::uint8_t {
  kKey,       // `word` is the key; `length` bytes were used
  kNeedMore,  // the bytes begin a sequence that is not complete: call again with more bytes, or
              // with `timed_out` once the Esc timeout has passed
  kDiscard,   // the first `length` bytes are no key (unknown, malformed, a terminal report): drop
              // them
  kMouse,     // the first `length` bytes are a mouse report in the SGR encoding (mode 1006,
              // CSI < b ; x ; y M or m), never a key: decode_mouse_report reads them
};

// What the mouse did, as an SGR report says it: a button pressed or released, the pointer moved
// (with a button held, or none), or a step of the wheel; on the cell (`row`, `column`), counted
// from 0 at the top-left corner (the report's x and y less one).
struct MouseReport {
  enum class Kind : std::uint8_t { kPress, kRelease, kMotion, kWheelUp, kWheelDown };
  Kind kind = Kind::kPress;
  std::uint8_t button = 0;  // 0 left, 1 middle, 2 right (the terminal's order); 3 none held
  int row = 0;
  int column = 0;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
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
  // What a byte with bit 7 set means: part of a UTF-8 character, or one character of an 8-bit
  // character set.
  Codeset codeset = Codeset::kUtf8;
};

// What the decoder is in the middle of throwing away, from one call to the next: the rest of a
// sequence that is no key but has not ended yet (a control sequence longer than a key may be, a
// string, a sequence whose start was cut off by a flush). The caller keeps it with the bytes, and
// starts afresh (a default state) once no byte has come for the Esc timeout: a terminal sends a
// sequence's bytes together.
enum class Skipping : std::uint8_t {
  kNothing,
  kAfterEscape,      // an ESC whose sequence is to follow
  kControlSequence,  // parameters and intermediates, then the final byte
  kSs3,              // digits, then the final byte
  kMouse,            // `left` more bytes of an X10 mouse report
  kString,           // OSC, DCS, APC or PM: anything up to BEL or ST (ESC \)
  kStringEscape,     // an ESC in such a string: a '\' after it ends the string
};
struct KeyDecoderState {
  Skipping skipping = Skipping::kNothing;
  std::uint8_t left = 0;
  friend bool operator==(const KeyDecoderState&, const KeyDecoderState&) = default;
};

// Decodes the key at the front of `input`. Words are those a 101-key PC's BIOS stores in its
// type-ahead buffer (grey keys with character 0xE0, enhanced-only combinations with character
// 0xF0, keypad Enter and / with scan 0xE0); the BIOS keyboard service turns them into what the
// program may see. `timed_out` says that no further byte came within the Esc timeout, so an
// unfinished sequence stands as it is (a lone ESC is the Esc key). Empty input needs more.
// `state` carries what is being thrown away from one call to the next; the form without it starts
// from nothing, for input that is complete in itself.
[[nodiscard]] KeyResult decode_key(std::span<const std::uint8_t> input, bool timed_out,
                                   const KeyDecoderOptions& options, KeyDecoderState& state);
[[nodiscard]] KeyResult decode_key(std::span<const std::uint8_t> input, bool timed_out,
                                   const KeyDecoderOptions& options = {});

// What the bytes of a kMouse result report.
[[nodiscard]] MouseReport decode_mouse_report(std::span<const std::uint8_t> report);

// Throws away the keys in `input` (typed ahead, flushed); afterwards `state` says what is left
// unfinished at its end, so that the rest of a sequence the flush cut in two is thrown away too
// when it comes.
void discard_keys(std::span<const std::uint8_t> input, const KeyDecoderOptions& options,
                  KeyDecoderState& state);

}  // namespace wendril::terminal
