// Code page 437: the glyph of each code, its UTF-8, the code of a Unicode character, and UTF-8 text
// read a character at a time, malformed text included.
#include "wendril/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wendril {
namespace {

struct GlyphCase {
  std::uint8_t code;
  char32_t glyph;
  const char* utf8;
};

// Both ends of every run, and the codes whose glyphs are easy to get wrong.
constexpr GlyphCase kGlyphCases[] = {
    {0x00, U' ', " "},           {0x01, U'☺', "\u263A"}, {0x0A, U'◙', "\u25D9"},
    {0x1F, U'▼', "\u25BC"},      {0x20, U' ', " "},      {0x41, U'A', "A"},
    {0x7E, U'~', "~"},           {0x7F, U'⌂', "\u2302"}, {0x80, U'Ç', "\u00C7"},
    {0x82, U'é', "\u00E9"},      {0x9E, U'₧', "\u20A7"}, {0xB0, U'░', "\u2591"},
    {0xC4, U'─', "\u2500"},      {0xCD, U'═', "\u2550"}, {0xDB, U'█', "\u2588"},
    {0xE1, U'ß', "\u00DF"},      {0xE6, U'µ', "\u00B5"}, {0xFE, U'■', "\u25A0"},
    {0xFF, U'\u00A0', "\u00A0"},
};

TEST(Cp437, EachCodeShowsItsGlyphInUtf8) {
  for (const GlyphCase& c : kGlyphCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(cp437_to_unicode(c.code), c.glyph);
    EXPECT_EQ(std::string(cp437_utf8(c.code)), c.utf8);
    // The view's bytes are followed by a zero, so data() is a C string.
    EXPECT_EQ(cp437_utf8(c.code).data()[cp437_utf8(c.code).size()], '\0');
  }
}

TEST(Cp437, EveryGlyphReadsBackAsItsCode) {
  for (int code = 1; code < 256; ++code) {
    if (code == 0x20 || code == 0xFF) continue;  // space and no-break space: see below
    const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(unicode_to_cp437(glyph), code) << "code " << code;
    const std::string utf8(cp437_utf8(static_cast<std::uint8_t>(code)));
    const char* p = utf8.c_str();
    EXPECT_EQ(utf8_to_cp437(p), code) << "code " << code;
    EXPECT_EQ(p, utf8.c_str() + utf8.size());
  }
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(unicode_to_cp437(U'\u00A0'), 0xFF);
}

TEST(Cp437, CodePointsWithoutAGlyphAndTheAlternates) {
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), -1);
  EXPECT_EQ(unicode_to_cp437(0), -1);
  EXPECT_EQ(unicode_to_cp437(U'\n'), -1);  // a control is no character of the code page
  EXPECT_EQ(unicode_to_cp437(U'β'), 0xE1);
  EXPECT_EQ(unicode_to_cp437(U'μ'), 0xE6);
}

struct Utf8Case {
  const char* name;
  const char* text;
  std::vector<int> codes;  // what successive reads give, up to the terminating zero
};

const Utf8Case kUtf8Cases[] = {
    {"ascii_and_controls", "a\n\t\x7F", {'a', '\n', '\t', 0x7F}},
    {"two_bytes", "caf\xC3\xA9", {'c', 'a', 'f', 0x82}},
    {"three_bytes", "\xE2\x94\x80\xE2\x95\x90", {0xC4, 0xCD}},
    {"no_glyph", "\xE2\x82\xAC!", {-1, '!'}},
    {"four_bytes_no_glyph", "\xF0\x9F\x98\x80x", {-1, 'x'}},
    {"stray_continuation", "\x80\xBFx", {-1, -1, 'x'}},
    {"lone_lead_byte", "\xC3x", {-1, 'x'}},
    {"cut_at_the_end", "a\xE2\x94", {'a', -1}},
    {"cut_four_byte_at_the_end", "\xF0\x9F\x98", {-1}},
    {"overlong_two_bytes", "\xC0\xAF", {-1, -1}},
    {"overlong_three_bytes", "\xE0\x80\xAF", {-1, -1, -1}},
    {"surrogate", "\xED\xA0\x80", {-1, -1, -1}},
    {"past_the_last_code_point", "\xF4\x90\x80\x80", {-1, -1, -1, -1}},
    {"bytes_never_used", "\xFE\xFF", {-1, -1}},
};

TEST(Cp437, Utf8IsReadACharacterAtATimeAndNeverPastTheEnd) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    // The text is copied into a buffer exactly its size, so that a read past the zero would be
    // seen by the address sanitizer.
    const std::string copy(c.text);
    std::vector<char> exact(copy.begin(), copy.end());
    exact.push_back('\0');
    std::vector<int> codes;
    for (const char* p = exact.data(); *p != '\0';) codes.push_back(utf8_to_cp437(p));
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace wendril
