// The DOS runtime's formatting against the host C library's vsnprintf: each case formatted by
// both, into buffers of several sizes, must give the same text and the same result.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "wendril/dos/format.h"

namespace wendril::testing {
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
  std::memset(ours, '#', sizeof ours);
  std::memset(hosts, '#', sizeof hosts);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int our_result = dos::format_text(size == 0 ? nullptr : ours, size, format, args);
  const int host_result = std::vsnprintf(size == 0 ? nullptr : hosts, size, format, again);
  va_end(again);
  va_end(args);
  EXPECT_EQ(our_result, host_result) << name << ": \"" << format << "\" size " << size;
  EXPECT_EQ(std::string(ours, sizeof ours), std::string(hosts, sizeof hosts))
      << name << ": \"" << format << "\" size " << size;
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
  WENDRIL_FORMAT_CASE("percent", "100%% and %%%%");
  WENDRIL_FORMAT_CASE("the status line", "  %s  ", "Now using BIOS updating");
}

TEST(DosFormat, SignedDecimal) {
  WENDRIL_FORMAT_CASE("d", "%d %d %d", 0, 42, -42);
  WENDRIL_FORMAT_CASE("i", "%i %i", 7, -7);
  WENDRIL_FORMAT_CASE("extremes", "%d %d", INT_MAX, INT_MIN);
  WENDRIL_FORMAT_CASE("width", "[%5d] [%-5d] [%05d] [%5d]", 42, 42, 42, -42);
  WENDRIL_FORMAT_CASE("zero pad negative", "[%05d] [%-05d]", -42, -42);
  WENDRIL_FORMAT_CASE("plus and space", "[%+d] [% d] [%+d] [% d] [%+ d]", 5, 5, -5, -5, 5);
  WENDRIL_FORMAT_CASE("precision", "[%.3d] [%.0d] [%.0d] [%5.3d] [%-6.2d] [%08.3d]", 7, 0, 1, -7, 3,
                      9);
  WENDRIL_FORMAT_CASE("star width", "[%*d] [%*d] [%-*d]", 6, 12, -6, 12, 4, 1);
  WENDRIL_FORMAT_CASE("star precision", "[%.*d] [%.*d]", 4, 3, -1, 0);
  WENDRIL_FORMAT_CASE("short", "%hd %hd %hi", 40000, -1, 70000);
  WENDRIL_FORMAT_CASE("char size", "%hhd %hhd", 200, -129);
  WENDRIL_FORMAT_CASE("long", "%ld %ld %li", LONG_MAX, LONG_MIN, 0L);
  WENDRIL_FORMAT_CASE("long long", "%lld %lld", LLONG_MAX, LLONG_MIN);
}

TEST(DosFormat, UnsignedAndHex) {
  WENDRIL_FORMAT_CASE("u", "%u %u %u", 0U, 65535U, UINT_MAX);
  WENDRIL_FORMAT_CASE("u ignores sign flags", "[%+u] [% u]", 3U, 3U);
  WENDRIL_FORMAT_CASE("x", "%x %X %x %X", 0xBEEFU, 0xBEEFU, 0U, UINT_MAX);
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
  WENDRIL_FORMAT_CASE("s width", "[%10s] [%-10s] [%2s]", "Wendril", "Demo", "Quillmoor");
  WENDRIL_FORMAT_CASE("s precision", "[%.3s] [%.0s] [%-6.2s] [%.*s]", "Wendril", "x", "Demo", 4,
                      "Quillmoor");
  WENDRIL_FORMAT_CASE("s star width", "[%*s] [%*s]", 8, "box", -8, "box");
  WENDRIL_FORMAT_CASE("mixed", "row %d, column %u: %c%s (%#x)", 24, 79U, '*', "edge", 0x20U);
}

TEST(DosFormat, LongTextIsCutButCounted) {
  const std::string long_text(300, 'w');
  WENDRIL_FORMAT_CASE("longer than the buffer", "%s|%d", long_text.c_str(), 12345);
  WENDRIL_FORMAT_CASE("wide field", "%150d|", 1);
}

}  // namespace
}  // namespace wendril::testing
