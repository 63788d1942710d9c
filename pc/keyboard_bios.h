// The two ways a stored keyboard word is handed to a program: the BIOS's conventional read (int 16h
// 00h/01h, what an 84-key keyboard could give) and DOS's read of an enhanced keyboard.
#pragma once

#include <cstdint>
#include <optional>

namespace wendril::pc::detail {

// The word int 16h 00h returns for a stored word, or nothing when it discards the word.
[[nodiscard]] std::optional<std::uint16_t> conventional_word(std::uint16_t stored);

// The word int 16h 10h returns for a stored word: the fill-in character 0xF0 taken as 0, every
// other word as stored (grey keys with 0xE0, keypad Enter and / with scan 0xE0).
[[nodiscard]] std::uint16_t enhanced_word(std::uint16_t stored);

// The word DOS console input works from: the enhanced read, with the grey keys' character 0xE0
// taken as 0 as the DOS console driver does, so that they arrive as extended keys.
[[nodiscard]] std::uint16_t dos_word(std::uint16_t stored);

// Drops the words at the front of the buffer that int 16h 00h would discard.
void drop_discarded_words();

}  // namespace wendril::pc::detail
