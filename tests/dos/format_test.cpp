// The DOS runtime's formatting against the host C library's vsnprintf: each case formatted by
// both, into buffers of several sizes, must give the same text and the same result.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "wendril/dos/format.h"

namespace wendril::test {
namespace {

struct Outcome {
  std::string text;
  int result;
};

// Formats with the runtime and with the host, into a buffer of `size`.
// No format attribute: some cases combine flags on purpose that the compiler would warn about
// (0 with -, space with +), whose meaning C defines.
void expect_same(const char* name, std::size_t size, const char* format, ...) {
  char ours[256];
  char hosts[256];
  // Both buffers start with the same filler because the comparison below takes in all 256 bytes,
  // nulls included. A byte that only one formatter writes beyond its text, or beyond `size`,
  // therefore shows up. At size 5 a match means four characters, the null and 251 untouched filler
  // bytes.
  std::memset(ours, '#', sizeof ours);
  std::memset(hosts, '#', sizeof hosts);
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list that a called function has read from cannot be used again, so the host needs its own
  // copy, taken before the runtime consumes the first.
  va_copy(again, args);
  // C allows a null buffer when the size is 0, and the result is still the length of the full
  // text.
  const int our_result = dos::format_text(size == 0 ? nullptr : ours, size, format, args);
  const int host_result = std::vsnprintf(size == 0 ? nullptr : hosts, size, format, again);
  va_end(again);
  va_end(args);
  EXPECT_EQ(our_result, host_result) << name << ": \"" << format << "\" size " << size;
  EXPECT_EQ(std::string(ours, sizeof ours), std::string(hosts, sizeof hosts))
      << name << ": \"" << format << "\" size " << size;
}

// The runtime alone, into `out`.
int format_ours(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = dos::format_text(out, size, format, args);
  va_end(args);
  return n;
}

// Every case once with room to spare, once cut short and once into no buffer at all.
#define WENDRIL_FORMAT_CASE(name, ...)   \
  do {                                   \
    expect_same(name, 200, __VA_ARGS__); \
    expect_same(name, 5, __VA_ARGS__);   \
    expect_same(name, 1, __VA_ARGS__);   \
    expect_same(name, 0, __VA_ARGS__);   \
  } while (false)

TEST(DosFormat, TextAndPercent) {
  WENDRIL_FORMAT_CASE("plain text", "  <Enter> turns bounce on.  ");
  WENDRIL_FORMAT_CASE("empty", "%s", "");
  // At size 5 the cut falls just after the first sign: "100%" is stored, while the result is 11,
  // the length of "100% and %%".
  WENDRIL_FORMAT_CASE("percent", "100%% and %%%%");
  WENDRIL_FORMAT_CASE("the status line", "  %s  ", "Now using BIOS updating");
}

TEST(DosFormat, SignedDecimal) {
  WENDRIL_FORMAT_CASE("d", "%d %d %d", 0, 42, -42);
  WENDRIL_FORMAT_CASE("i", "%i %i", 7, -7);
  // INT_MIN has no positive counterpart in an int, so its digits cannot be had by plain negation.
  WENDRIL_FORMAT_CASE("extremes", "%d %d", INT_MAX, INT_MIN);
  WENDRIL_FORMAT_CASE("width", "[%5d] [%-5d] [%05d] [%5d]", 42, 42, 42, -42);
  // The minus flag overrides the zero flag: "[-0042] [-42  ]".
  WENDRIL_FORMAT_CASE("zero pad negative", "[%05d] [%-05d]", -42, -42);
  WENDRIL_FORMAT_CASE("plus and space", "[%+d] [% d] [%+d] [% d] [%+ d]", 5, 5, -5, -5, 5);
  // A precision sets the least number of digits, so 0 with precision 0 prints nothing. It also
  // turns the zero flag off: %08.3d of 9 gives five spaces and "009".
  WENDRIL_FORMAT_CASE("precision", "[%.3d] [%.0d] [%.0d] [%5.3d] [%-6.2d] [%08.3d]", 7, 0, 1, -7, 3,
                      9);
  // A negative width taken from an argument means left alignment in the positive width, so -6 puts
  // four spaces after the 12.
  WENDRIL_FORMAT_CASE("star width", "[%*d] [%*d] [%-*d]", 6, 12, -6, 12, 4, 1);
  // A negative precision counts as none given: the second field prints "0", where a precision of 0
  // would leave it empty.
  WENDRIL_FORMAT_CASE("star precision", "[%.*d] [%.*d]", 4, 3, -1, 0);
  // The argument arrives as an int and must be narrowed before printing: 40000 becomes -25536 and
  // 70000 becomes 4464.
  WENDRIL_FORMAT_CASE("short", "%hd %hd %hi", 40000, -1, 70000);
  WENDRIL_FORMAT_CASE("char size", "%hhd %hhd", 200, -129);
  WENDRIL_FORMAT_CASE("long", "%ld %ld %li", LONG_MAX, LONG_MIN, 0L);
  WENDRIL_FORMAT_CASE("long long", "%lld %lld", LLONG_MAX, LLONG_MIN);
}

TEST(DosFormat, UnsignedAndHex) {
  WENDRIL_FORMAT_CASE("u", "%u %u %u", 0U, 65535U, UINT_MAX);
  WENDRIL_FORMAT_CASE("u ignores sign flags", "[%+u] [% u]", 3U, 3U);
  WENDRIL_FORMAT_CASE("x", "%x %X %x %X", 0xBEEFU, 0xBEEFU, 0U, UINT_MAX);
  // The prefix counts towards the width, and zero padding goes between it and the digits: %#06x of
  // 255 is "0x00ff". Zero itself gets no prefix.
  WENDRIL_FORMAT_CASE("alternate", "[%#x] [%#X] [%#x] [%#6x] [%#06x] [%-#6x]", 255U, 255U, 0U, 255U,
                      255U, 255U);
  WENDRIL_FORMAT_CASE("hex precision", "[%.4x] [%#.4x] [%.0x] [%#.0x]", 0xAU, 0xAU, 0U, 0U);
  WENDRIL_FORMAT_CASE("short hex", "%hx %hX %hu", 0x12345U, 0xFFFFFU, 70000U);
  WENDRIL_FORMAT_CASE("char size hex", "%hhx %hhu", 0x1FFU, 300U);
  WENDRIL_FORMAT_CASE("long hex", "%lx %lX %lu", 0xDEADBEEFUL, ULONG_MAX, ULONG_MAX);
  WENDRIL_FORMAT_CASE("cell", "%04X", 0x70BAU);
}

TEST(DosFormat, CharactersAndStrings) {
  WENDRIL_FORMAT_CASE("c", "%c%c%c", 'W', 0xBA, ' ');
  WENDRIL_FORMAT_CASE("c width", "[%3c] [%-3c]", 'x', 'y');
  // A width never shortens: "Quillmoor" comes out whole from %2s.
  WENDRIL_FORMAT_CASE("s width", "[%10s] [%-10s] [%2s]", "Wendril", "Demo", "Quillmoor");
  WENDRIL_FORMAT_CASE("s precision", "[%.3s] [%.0s] [%-6.2s] [%.*s]", "Wendril", "x", "Demo", 4,
                      "Quillmoor");
  WENDRIL_FORMAT_CASE("s star width", "[%*s] [%*s]", 8, "box", -8, "box");
  WENDRIL_FORMAT_CASE("mixed", "row %d, column %u: %c%s (%#x)", 24, 79U, '*', "edge", 0x20U);
}

TEST(DosFormat, OctalPointersCountsAndTheLibrarysTypes) {
  // For octal the # flag guarantees a leading zero, so 0 with precision 0 still prints "0", unlike
  // hexadecimal. Where the precision already supplies that zero no other is added: %#5.3o of 8 is
  // "  010".
  WENDRIL_FORMAT_CASE("octal", "%o %#o %#o %#.0o [%5o] [%-#6o] [%.4o] [%#5.3o]", 8U, 8U, 0U, 0U,
                      511U, 7U, 9U, 8U);
  WENDRIL_FORMAT_CASE("size_t", "%zu %zd %zx %zX %zo", sizeof(long), -static_cast<ssize_t>(3),
                      std::size_t{0xABC}, SIZE_MAX, std::size_t{8});
  WENDRIL_FORMAT_CASE("intmax_t", "%jd %ju %jx", INTMAX_MIN, UINTMAX_MAX, std::intmax_t{255});
  WENDRIL_FORMAT_CASE("ptrdiff_t", "%td %tu %tx", PTRDIFF_MIN, std::ptrdiff_t{7}, PTRDIFF_MAX);
  WENDRIL_FORMAT_CASE("q and L", "%qd %Ld %Lu %qx", LLONG_MIN, -6LL, ULLONG_MAX, 0x1234LL);
  WENDRIL_FORMAT_CASE("pointers", "%p %p [%12p] [%-12p] [%8p] [%-8p]",
                      reinterpret_cast<void*>(0x1234), static_cast<void*>(nullptr),
                      reinterpret_cast<void*>(0xBEEF), reinterpret_cast<void*>(0x10),
                      static_cast<void*>(nullptr), static_cast<void*>(nullptr));
  WENDRIL_FORMAT_CASE("grouping in the C locale", "%'d %'u", 1234567, 7654321U);
  // %m takes no argument and prints the text for the current errno, so the two results agree only
  // if errno is the same for both calls.
  WENDRIL_FORMAT_CASE("errno's words", "[%m] [%12m] [%-3.3m]");
  // %n stores the count so far, in each size; compared against the host's too.
  signed char hh[2] = {};
  short h[2] = {};
  int plain[2] = {};
  long l[2] = {};
  long long ll[2] = {};
  ssize_t z[2] = {};
  std::intmax_t j[2] = {};
  std::ptrdiff_t t[2] = {};
  char ours[64];
  char hosts[64];
  // Element 1 of each pair receives the host's count and element 0 the runtime's. The counts run 2
  // after "ab", 3 after the 1, 4 after the dash, 7 after "xyz", 12 after 12345, and 13 for the
  // last three, which follow the bar.
  std::snprintf(hosts, sizeof hosts, "ab%hhn%d%hn-%n%s%ln%lld%lln|%zn%jn%tn", &hh[1], 1, &h[1],
                &plain[1], "xyz", &l[1], 12345LL, &ll[1], &z[1], &j[1], &t[1]);
  format_ours(ours, sizeof ours, "ab%hhn%d%hn-%n%s%ln%lld%lln|%zn%jn%tn", &hh[0], 1, &h[0],
              &plain[0], "xyz", &l[0], 12345LL, &ll[0], &z[0], &j[0], &t[0]);
  EXPECT_STREQ(ours, hosts);
  EXPECT_EQ(hh[0], hh[1]);
  EXPECT_EQ(h[0], h[1]);
  EXPECT_EQ(plain[0], plain[1]);
  EXPECT_EQ(l[0], l[1]);
  EXPECT_EQ(ll[0], ll[1]);
  EXPECT_EQ(z[0], z[1]);
  EXPECT_EQ(j[0], j[1]);
  EXPECT_EQ(t[0], t[1]);
}

TEST(DosFormat, ArgumentsByPosition) {
  WENDRIL_FORMAT_CASE("reordered", "%2$s %1$d %3$c", 5, "two", 'c');
  WENDRIL_FORMAT_CASE("used twice", "%1$d %1$x %2$s %1$o", 64, "s");
  // Width and precision can name positions too: argument 2 is the width 6 in the first two fields
  // and the precision 6 in the third, giving "3.250000".
  WENDRIL_FORMAT_CASE("star positions", "[%1$*2$d] [%1$-*2$d] [%3$.*2$f]", 42, 6, 3.25);
  // Arguments can only be fetched in the order they were passed, each by its own type, so the
  // formatter has to know the types of 1 and 2 before it can reach the long long that is printed
  // first.
  WENDRIL_FORMAT_CASE("mixed sizes", "%3$lld %1$hhd %2$s %4$Lf", 300, "mid", 1LL << 40, 1.5L);
}

TEST(DosFormat, WideCharactersInTheCLocale) {
  WENDRIL_FORMAT_CASE("ASCII", "%lc%ls [%5lc] [%-6ls] [%.2ls] [%C] [%S]", static_cast<wint_t>('A'),
                      L"wide", static_cast<wint_t>('b'), L"left", L"cut", static_cast<wint_t>('C'),
                      L"S");
  WENDRIL_FORMAT_CASE("null wide string", "[%ls] [%.3ls]", static_cast<wchar_t*>(nullptr),
                      static_cast<wchar_t*>(nullptr));
}

TEST(DosFormat, FloatingPoint) {
  WENDRIL_FORMAT_CASE("each style", "%f %e %g %a %F %E %G %A", 1.0, 1.0, 1.0, 1.0, 2.5, 2.5, 2.5,
                      2.5);
  // The value actually stored decides the rounding. 0.5 and 2.5 are exact ties and go to the even
  // digit, 0 and 2, but 0.35 is stored slightly below its decimal form and gives 0.3.
  WENDRIL_FORMAT_CASE("ties to even", "%.0f %.0f %.0f %.0f %.1f %.1f %.2f %.0e %.0g", 0.5, 1.5, 2.5,
                      3.5, 0.25, 0.35, 1.005, 9.5, 2.5);
  WENDRIL_FORMAT_CASE("exact digits", "%.3f %.10e %.17g %.20f %.30e", 3.14159265358979, 2.0 / 3,
                      0.1, 0.1, 1.0 / 3);
  WENDRIL_FORMAT_CASE("large and small", "%e %g %.3e %e %g %.20e", 1e300, 5e-324, DBL_MAX, DBL_MIN,
                      2.2250738585072009e-308, 5e-324);
  // 1e300 has 301 digits before the point and DBL_MAX has 309, so the result is 621 although at
  // most 199 characters are stored.
  WENDRIL_FORMAT_CASE("every digit of a large one", "%f %.2f", 1e300, DBL_MAX);
  WENDRIL_FORMAT_CASE("every digit of a small one", "%.1100f", 5e-324);
  // Rounding can add a digit and so change the exponent or the style: 9.9996 becomes 1.000e+01,
  // and 999999.5 rounds to a million, which %g writes as 1e+06.
  WENDRIL_FORMAT_CASE("carry into a new digit", "%.2f %.0f %.3e %.1g %g", 9.999, 99.5, 9.9996, 0.96,
                      999999.5);
  // %g picks the exponent style when the exponent, after rounding, is below -4 or not below the
  // precision: 100000 stays plain, 1000000 becomes 1e+06. Trailing zeros go unless # keeps them.
  WENDRIL_FORMAT_CASE("g switches style", "%g %g %g %g %g %g %.3g %.10g %#g %#.3g %.0g %g",
                      100000.0, 1000000.0, 0.0001, 0.00001, 0.0, -0.0, 1234.5, 1.0 / 7, 1.0, 0.0001,
                      123.0, 1e-300);
  WENDRIL_FORMAT_CASE(
      "flags",
      "[%10.3f] [%-10.2e] [%+g] [% g] [%010.2f] [%#.0f] [%#.0e] [%-+8.1f] [%+010.3e] [% 08g]",
      3.14159, 2.5, 1.0, 1.0, -3.5, 2.0, 3.0, 2.25, -1e-10, 7.5);
  WENDRIL_FORMAT_CASE("star width and precision", "[%*.*f] [%-*.*e] [%.*g]", 12, 4, 2.0 / 3, 12, 2,
                      6.02e23, -1, 1.0 / 3);
  // C leaves the digit before the point in %a to the library, so these cases hold the runtime to
  // the host's choice, also where 1.99999 rounds up at one digit.
  WENDRIL_FORMAT_CASE("hexadecimal",
                      "%a %A %.1a %.0a %.0a %a %a %.3a %#a %#.0a [%15a] [%-15a] [%015a] %+a", 0.1,
                      -2.5, 1.99999, 1.5, 2.5, 5e-324, 0.0, 1.0 / 3, 1.0, 1.0, 1.5, 1.5, 1.5, 1.0);
  // Infinity and NaN are never padded with zeros: %08f of infinity has five spaces before "inf".
  WENDRIL_FORMAT_CASE("infinity and NaN", "%f %F %e %G [%8f] [%-6g] [%08f] [%+f] [% e] %a %A",
                      HUGE_VAL, -HUGE_VAL, NAN, -NAN, HUGE_VAL, NAN, HUGE_VAL, HUGE_VAL, NAN,
                      -HUGE_VAL, NAN);
  WENDRIL_FORMAT_CASE("l changes nothing", "%lf %le %lg %la", 0.5, 0.5, 0.5, 0.5);
  // 1e4000 is beyond the range of a double, so the value must stay a long double throughout.
  WENDRIL_FORMAT_CASE("long double", "%La %Lf %Le %Lg %.25Lf %.1La %.0La %La %Lg", 1.0L, 1.0L / 3,
                      1e4000L, 1e-4000L, 0.1L, 1.99999L, 1.5L, 15.9999999L, LDBL_MAX);
  WENDRIL_FORMAT_CASE("long double extremes", "%.3Le %.3Le %Lf", LDBL_MAX, LDBL_MIN, -0.0L);
}

// Where the formatter cannot follow the format or make the conversion it stops with -1 and errno
// set, writes nothing after that point and reads no later argument as another's type.
TEST(DosFormat, RefusesWhatItCannotFollow) {
  struct Case {
    const char* name;
    const char* format;
    int error;
  };
  const Case cases[] = {
      {"unknown conversion", "a%yb %d", EINVAL},
      {"unknown after a length", "%hk %d", EINVAL},
      {"ends inside a conversion", "%5", EINVAL},
      {"positions mixed with plain conversions", "%1$d %d", EINVAL},
      {"a plain conversion then a position", "%d %2$d", EINVAL},
      {"a position skipped", "%1$d %3$d", EINVAL},
      {"a position past the most", "%33$d", EINVAL},
      {"one position read as two kinds", "%1$d %1$s", EINVAL},
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    // Library calls that succeed do not clear errno, so a value left by the previous case could
    // pass for this one's.
    errno = 0;
    EXPECT_EQ(format_ours(out, sizeof out, c.format, 1, 2, 3), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    // The arguments are 1, 2 and 3, so a 2 in the text would mean the formatter went on to the
    // second one. The search also relies on the text being terminated after a refusal, as the
    // filler holds no null.
    EXPECT_EQ(std::strchr(out, '2'), nullptr) << c.name << ": " << out;
  }
  char out[32];
  errno = 0;
  // The C locale has no byte for this character. What came before it stays in the buffer,
  // terminated.
  EXPECT_EQ(format_ours(out, sizeof out, "ok %lc", static_cast<wint_t>(0xE9)), -1);
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_STREQ(out, "ok ");
  errno = 0;
  EXPECT_EQ(format_ours(out, sizeof out, "%ls", L"caf\u00e9"), -1);
  EXPECT_EQ(errno, EILSEQ);
  // Without a coprocessor the floating-point conversions are refused, the rest made as ever.
  dos::set_floating_point_available(false);
  errno = 0;
  EXPECT_EQ(format_ours(out, sizeof out, "%d %f %d", 1, 2.0, 3), -1);
  EXPECT_EQ(errno, ENOSYS);
  EXPECT_STREQ(out, "1 ");
  EXPECT_EQ(format_ours(out, sizeof out, "%d %s", 4, "five"), 6);
  EXPECT_STREQ(out, "4 five");
  // The setting outlasts the call, so it has to be put back or later floating-point cases in the
  // same process would be refused.
  dos::set_floating_point_available(true);
}

TEST(DosFormat, LongTextIsCutButCounted) {
  const std::string long_text(300, 'w');
  // The result is 306, from 300 letters, the bar and five digits, whatever the buffer holds.
  WENDRIL_FORMAT_CASE("longer than the buffer", "%s|%d", long_text.c_str(), 12345);
  // Padding counts like text: the result is 151 even when only four spaces fit.
  WENDRIL_FORMAT_CASE("wide field", "%150d|", 1);
}

}  // namespace
}  // namespace wendril::test
