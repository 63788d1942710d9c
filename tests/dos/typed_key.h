// A key as the tests type it: its xdotool name (for DOSBox on an X display) and the bytes a
// terminal sends for it (for the stand-in PC, through the terminal host's decoder).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wendril/terminal/key_decoder.h"

namespace wendril::test {

struct TypedKey {
  const char* xdotool;   // the key as xdotool names it
  const char* terminal;  // what xterm sends (application keypad; kitty's form for keypad moves)
};

// The word the stand-in's terminal host stores for a key's bytes (the keyboard buffer's enhanced
// form); 0 when it makes none. An empty byte string is the zero byte that Ctrl-2 sends.
inline std::uint16_t stored_word(const TypedKey& key) {
  std::string bytes = key.terminal;
  if (bytes.empty()) bytes.push_back('\0');
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const terminal::KeyResult r =
      terminal::decode_key(std::span<const std::uint8_t>(data, bytes.size()), true);
  if (r.status != terminal::KeyStatus::kKey || r.length != bytes.size()) return 0;
  return r.word;
}

// Keys the DOSBox scripts share.
inline constexpr TypedKey kUp{"Up", "\x1b[A"};
inline constexpr TypedKey kDown{"Down", "\x1b[B"};
inline constexpr TypedKey kLeft{"Left", "\x1b[D"};
inline constexpr TypedKey kRight{"Right", "\x1b[C"};
inline constexpr TypedKey kEnter{"Return", "\r"};
inline constexpr TypedKey kEsc{"Escape", "\x1b"};
inline constexpr TypedKey kSpace{"space", " "};

}  // namespace wendril::test
