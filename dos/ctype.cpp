// <ctype.h> in the C locale: ASCII classified, the bytes above 127 in no class. The functions
// compute; the GNU C library's tables stand behind its inline forms (in optimised builds the
// header reads them itself), and are linked only when those are.
#include <ctype.h>

#include <cstdint>

namespace {

constexpr bool upper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool lower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool alpha(int c) { return upper(c) || lower(c); }
constexpr bool xdigit(int c) {
  return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The range '\t' to '\r' is codes 9 to 13: tab, line feed, vertical tab, form feed and carriage
// return.
constexpr bool space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool print(int c) { return c >= 0x20 && c < 0x7F; }
constexpr bool graph(int c) { return c > 0x20 && c < 0x7F; }
// Without c >= 0, EOF and the negative values of signed chars would count as control characters.
constexpr bool cntrl(int c) { return (c >= 0 && c < 0x20) || c == 0x7F; }
constexpr bool punct(int c) { return graph(c) && !alpha(c) && !digit(c); }
constexpr bool blank(int c) { return c == ' ' || c == '\t'; }

// One character can carry several bits: 'a' gets lower, alpha, xdigit, print, graph and alnum. The
// bits are the header's own, since its inline forms test these entries.
constexpr unsigned short classes(int c) {
  unsigned bits = 0;
  if (upper(c)) bits |= _ISupper;
  if (lower(c)) bits |= _ISlower;
  if (alpha(c)) bits |= _ISalpha;
  if (digit(c)) bits |= _ISdigit;
  if (xdigit(c)) bits |= _ISxdigit;
  if (space(c)) bits |= _ISspace;
  if (print(c)) bits |= _ISprint;
  if (graph(c)) bits |= _ISgraph;
  if (blank(c)) bits |= _ISblank;
  if (cntrl(c)) bits |= _IScntrl;
  if (punct(c)) bits |= _ISpunct;
  if (alpha(c) || digit(c)) bits |= _ISalnum;
  return static_cast<unsigned short>(bits);
}

constexpr int to_lower(int c) { return upper(c) ? c - 'A' + 'a' : c; }
constexpr int to_upper(int c) { return lower(c) ? c - 'a' + 'A' : c; }

// Indexed from -128 (a signed char) to 255 (EOF, -1, has no class).
template <typename T, T (*Of)(int)>
struct Table {
  constexpr Table() {
    // The shift by 128 makes room for negative indexes: 'A' (65) lands in entry 193, and 128 + 256
    // gives the 384 entries.
    for (int c = -128; c < 256; ++c) entries[c + 128] = c >= 0 ? Of(c) : T{};
  }
  T entries[384] = {};
};

// A Table of std::int32_t needs a function with exactly that return type, so these wrap the int
// ones.
constexpr std::int32_t lower_entry(int c) { return to_lower(c); }
constexpr std::int32_t upper_entry(int c) { return to_upper(c); }
constexpr Table<unsigned short, classes> kClasses;
constexpr Table<std::int32_t, lower_entry> kLower;
constexpr Table<std::int32_t, upper_entry> kUpper;
// These point at the entry for character 0, so a negative char still indexes inside the table.
// They are variables because the functions below hand out their addresses.
const unsigned short* classes_at = kClasses.entries + 128;
const std::int32_t* lower_at = kLower.entries + 128;
const std::int32_t* upper_at = kUpper.entries + 128;

}  // namespace

extern "C" {

const unsigned short** __ctype_b_loc() noexcept { return &classes_at; }
const std::int32_t** __ctype_tolower_loc() noexcept { return &lower_at; }
const std::int32_t** __ctype_toupper_loc() noexcept { return &upper_at; }

// The parentheses keep a header macro of the same name from expanding here.
int(isalnum)(int c) noexcept { return alpha(c) || digit(c); }
int(isalpha)(int c) noexcept { return alpha(c); }
int(isblank)(int c) noexcept { return blank(c); }
int(iscntrl)(int c) noexcept { return cntrl(c); }
int(isdigit)(int c) noexcept { return digit(c); }
int(isgraph)(int c) noexcept { return graph(c); }
int(islower)(int c) noexcept { return lower(c); }
int(isprint)(int c) noexcept { return print(c); }
int(ispunct)(int c) noexcept { return punct(c); }
int(isspace)(int c) noexcept { return space(c); }
int(isupper)(int c) noexcept { return upper(c); }
int(isxdigit)(int c) noexcept { return xdigit(c); }
// A bit set above the low seven makes this false, so negative values fail too.
int(isascii)(int c) noexcept { return (c & ~0x7F) == 0; }
int(toascii)(int c) noexcept { return c & 0x7F; }
int(tolower)(int c) noexcept { return to_lower(c); }
int(toupper)(int c) noexcept { return to_upper(c); }

}  // extern "C"
