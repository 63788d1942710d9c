// The terminal's character set, as the user's locale names it, and the bytes that draw each PC
// character in it. A terminal that is not UTF-8 reads the bytes 0x80-0x9F as C1 controls, so
// these are never sent there.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wendril::terminal {

enum class Codeset : std::uint8_t {
  kUtf8,
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15: Latin-1 with eight places changed (the euro sign among them)
  kAscii,   // anything else: only 7-bit bytes are safe
};

// The codeset a locale's character set name stands for ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"
// ...), compared without case and without '-' and '_'. Unknown names are ASCII.
[[nodiscard]] Codeset codeset_named(std::string_view name);

// The codeset of the user's locale (LC_ALL, LC_CTYPE, LANG): what nl_langinfo(CODESET) says for
// it, found without changing the program's own locale. A locale that is not installed is taken
// at its name's word (the part after '.'). `utf8_override` (WENDRIL_UTF8=1) says the terminal is
// UTF-8 whatever the locale says, for terminals run under the C locale.
[[nodiscard]] Codeset user_codeset(bool utf8_override);

// The bytes that draw each PC character, at most kMostGlyphBytes each. UTF-8: its Unicode glyph.
// Otherwise the codeset's own character where it has that glyph, the line-drawing character of
// the DEC special graphics set for the box-drawing and shade glyphs (ESC ( 0, the character,
// ESC ( B: each glyph leaves the character set as it found it), and a close ASCII character
// for the rest.
inline constexpr std::size_t kMostGlyphBytes = 7;
using GlyphBytes = std::array<std::string_view, 256>;
[[nodiscard]] const GlyphBytes& glyph_bytes(Codeset codeset);

// The code point a byte of an 8-bit codeset stands for as typed input; 0 where it stands for no
// character (C1 controls, every byte above 0x7F in ASCII). Bytes below 0x80 are themselves.
[[nodiscard]] char32_t typed_code_point(Codeset codeset, std::uint8_t byte);

}  // namespace wendril::terminal
