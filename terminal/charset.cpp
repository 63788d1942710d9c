#include "wendril/terminal/charset.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "wendril/terminal/cp437.h"

namespace wendril::terminal {
namespace {

struct NamedCodeset {
  std::string_view name;  // lower case, without '-' and '_'
  Codeset codeset;
};
constexpr NamedCodeset kCodesetNames[] = {
    {"utf8", Codeset::kUtf8}, {"iso88591", Codeset::kLatin1},  {"latin1", Codeset::kLatin1},
    {"l1", Codeset::kLatin1}, {"iso885915", Codeset::kLatin9}, {"latin9", Codeset::kLatin9},
    {"l9", Codeset::kLatin9},
};

// The places where ISO-8859-15 differs from ISO-8859-1, and what it has there.
struct Latin9Place {
  std::uint8_t byte;
  char32_t code_point;
};
constexpr Latin9Place kLatin9Places[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

// The PC glyphs that the DEC special graphics set draws (selected with ESC ( 0): the lines and
// corners, double ones as single ones of the same shape, and the shades as its checkerboard.
struct DecGlyph {
  std::uint8_t code;  // code page 437
  char dec;           // the character that draws it in the DEC set
};
constexpr DecGlyph kDecGlyphs[] = {
    {0x04, '`'}, {0x07, '~'}, {0x9C, '}'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'},
    {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'},
    {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'},
    {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'},
    {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'}, {0xDA, 'l'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'},
    {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'},
};

// A close ASCII character for every PC glyph outside ASCII, where nothing better is there.
// clang-format off
constexpr char kAsciiGlyphs[257] =
    " oo*****#o#*****><|!PS-|^v><L-^v"  // 00-1F (0x00 is the blank)
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-7F: themselves, but 0x7F the house
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--%%!<>###|++++++|+++++"  // A0-BF
    "++++-++++++++-+++++++++++++#_||-"  // C0-DF
    "aBGpEsutOOOd8oen=+><()/~o..vn2# ";  // E0-FF
// clang-format on
static_assert(sizeof kAsciiGlyphs == 257, "one character per PC code, and the string's end");

std::string normalised(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// The byte that shows `code_point` in an 8-bit codeset; 0 where it has none.
std::uint8_t own_byte(Codeset codeset, char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  if (codeset == Codeset::kLatin9) {
    for (const Latin9Place& p : kLatin9Places) {
      if (p.code_point == code_point) return p.byte;
      if (p.byte == code_point) return 0;
    }
  }
  const bool latin = codeset == Codeset::kLatin1 || codeset == Codeset::kLatin9;
  return latin && code_point >= 0xA0 && code_point <= 0xFF ? static_cast<std::uint8_t>(code_point)
                                                           : 0;
}

// The bytes for every PC character and the views glyph_bytes hands out. The views point into
// `storage`, and a short string keeps its characters inside itself, so a moved or copied table
// would hand out views of the old one: a table is built where it stays and never moves.
class Table {
 public:
  explicit Table(Codeset codeset) {
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      storage_[i] = glyph(codeset, static_cast<std::uint8_t>(i));
    }
    for (std::size_t i = 0; i < storage_.size(); ++i) views_[i] = storage_[i];
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  [[nodiscard]] const GlyphBytes& views() const { return views_; }

 private:
  static std::string glyph(Codeset codeset, std::uint8_t code) {
    if (codeset == Codeset::kUtf8) return std::string(cp437_utf8(code));
    if (const std::uint8_t own = own_byte(codeset, cp437_to_unicode(code)); own != 0) {
      return std::string(1, static_cast<char>(own));
    }
    const auto* dec = std::find_if(std::begin(kDecGlyphs), std::end(kDecGlyphs),
                                   [&](const DecGlyph& g) { return g.code == code; });
    if (dec != std::end(kDecGlyphs)) return std::string("\x1b(0") + dec->dec + "\x1b(B";
    return std::string(1, kAsciiGlyphs[code]);
  }

  std::array<std::string, 256> storage_;
  GlyphBytes views_;
};

// The locale variables in the order the C library reads them for LC_CTYPE.
std::string_view locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace

Codeset codeset_named(std::string_view name) {
  const std::string key = normalised(name);
  for (const NamedCodeset& n : kCodesetNames) {
    if (n.name == key) return n.codeset;
  }
  return Codeset::kAscii;
}

Codeset user_codeset(bool utf8_override) {
  if (utf8_override) return Codeset::kUtf8;
  // newlocale reads the environment as setlocale(LC_CTYPE, "") would, without changing the
  // locale the program runs in.
  if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
      locale != static_cast<locale_t>(nullptr)) {
    const Codeset codeset = codeset_named(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return codeset;
  }
  // Not installed here: "language_territory.codeset@modifier".
  std::string_view name = locale_name();
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return Codeset::kAscii;
  name.remove_prefix(dot + 1);
  return codeset_named(name.substr(0, name.find('@')));
}

const GlyphBytes& glyph_bytes(Codeset codeset) {
  // Each element is initialised from its constructor call directly (the copy is deleted).
  static const Table tables[] = {Table(Codeset::kUtf8), Table(Codeset::kLatin1),
                                 Table(Codeset::kLatin9), Table(Codeset::kAscii)};
  return tables[static_cast<std::size_t>(codeset)].views();
}

char32_t typed_code_point(Codeset codeset, std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (codeset == Codeset::kAscii || codeset == Codeset::kUtf8 || byte < 0xA0) return 0;
  if (codeset == Codeset::kLatin9) {
    for (const Latin9Place& p : kLatin9Places) {
      if (p.byte == byte) return p.code_point;
    }
  }
  return byte;
}

}  // namespace wendril::terminal
