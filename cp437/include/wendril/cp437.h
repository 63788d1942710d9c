// Code page 437, the PC's character set, and its Unicode glyphs: what the display's character codes
// look like, the UTF-8 to print them as, and the code for a Unicode character.
//
// A leaf: it needs nothing but the language. The screen library writes UTF-8 text with it and the
// terminal host draws the display and reads typed characters with it, so both use one table.
#pragma once

#include <cstdint>
#include <string_view>

namespace wendril {

// The Unicode code point that shows PC character `code`. The control range shows its PC glyphs
// (0x01 is U+263A); 0x00 shows as a blank and 0xFF as a no-break space.
[[nodiscard]] char32_t cp437_to_unicode(std::uint8_t code);

// The glyph of PC character `code` in UTF-8 (one to three bytes), zero-terminated after the view.
[[nodiscard]] std::string_view cp437_utf8(std::uint8_t code);

// The PC character for a code point, or -1 where code page 437 has none. Accepts the usual
// alternates (U+03B2 beta for 0xE1, U+03BC mu for 0xE6, ...). The control range and 0x00 are not
// characters here (U+0001-U+001F give -1; the glyphs they show, U+263A ..., give their codes).
[[nodiscard]] int unicode_to_cp437(char32_t code_point);

// Reads one character of UTF-8 at `text` and moves `text` past it: its PC character, the byte
// itself for ASCII (0x01-0x7F, controls included), or -1 for a character code page 437 has not
// and for a malformed sequence, of which only the bytes that could still begin a character are
// taken (a lone lead byte, the valid start of a cut sequence, or one stray byte). Never reads past
// a zero byte, and does not move past one: call it only where *text is not zero.
[[nodiscard]] int utf8_to_cp437(const char*& text);

}  // namespace wendril
