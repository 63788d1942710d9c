// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string_view>

namespace wendril::terminal {

// The Unicode code point that shows PC character `code`. The control range shows its PC glyphs
// (0x01 is U+263A); 0x00 shows as a blank and 0xFF as a no-break space.
[[nodiscard]] char32_t cp437_to_unicode(std::uint8_t code);

// The glyph of PC character `code` in UTF-8 (one to three bytes).
[[nodiscard]] std::string_view cp437_utf8(std::uint8_t code);

// The PC character for a typed code point, or -1 where code page 437 has none. Accepts the
// usual alternates (U+03B2 beta for 0xE1, U+03BC mu for 0xE6, ...). 0x00 cannot be typed.
[[nodiscard]] int unicode_to_cp437(char32_t code_point);

}  // namespace wendril::terminal
