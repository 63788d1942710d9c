// Keys that arrive as single bytes or typed characters: the terminal's Ctrl mapping, the erase
// character, and UTF-8 turned into code page 437.
#include <array>
#include <string_view>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

using namespace std::string_view_literals;

// Every control byte but the two that depend on the erase character (and ESC, which waits).
constexpr std::array kControlBytes = {
    key("00 Ctrl-2", "\0"sv, 0x0300),
    key("01 Ctrl-A", "\x01", 0x1E01),
    key("02 Ctrl-B", "\x02", 0x3002),
    key("03 Ctrl-C", "\x03", 0x2E03),
    key("04 Ctrl-D", "\x04", 0x2004),
    key("05 Ctrl-E", "\x05", 0x1205),
    key("06 Ctrl-F", "\x06", 0x2106),
    key("07 Ctrl-G", "\x07", 0x2207),
    key("09 Tab, not Ctrl-I", "\x09", 0x0F09),
    key("0A Ctrl-J, not Ctrl-Enter", "\x0A", 0x240A),
    key("0B Ctrl-K", "\x0B", 0x250B),
    key("0C Ctrl-L", "\x0C", 0x260C),
    key("0D Enter, not Ctrl-M", "\x0D", 0x1C0D),
    key("0E Ctrl-N", "\x0E", 0x310E),
    key("0F Ctrl-O", "\x0F", 0x180F),
    key("10 Ctrl-P", "\x10", 0x1910),
    key("11 Ctrl-Q", "\x11", 0x1011),
    key("12 Ctrl-R", "\x12", 0x1312),
    key("13 Ctrl-S", "\x13", 0x1F13),
    key("14 Ctrl-T", "\x14", 0x1414),
    key("15 Ctrl-U", "\x15", 0x1615),
    key("16 Ctrl-V", "\x16", 0x2F16),
    key("17 Ctrl-W", "\x17", 0x1117),
    key("18 Ctrl-X", "\x18", 0x2D18),
    key("19 Ctrl-Y", "\x19", 0x1519),
    key("1A Ctrl-Z", "\x1A", 0x2C1A),
    key("1C Ctrl-backslash", "\x1C", 0x2B1C),
    key("1D Ctrl-]", "\x1D", 0x1B1D),
    key("1E Ctrl-6", "\x1E", 0x071E),
    key("1F Ctrl--", "\x1F", 0x0C1F),
};

// Each expected word has the scan code in its high byte and the character in its low byte: 0x1E01
// is the A key (0x1E) giving 0x01. Where two keys share a byte, the high byte shows which one is
// chosen, so 0x0D must carry Enter's 0x1C. The NUL row needs its sv suffix, since a plain literal
// turned into a string view would end before the NUL.
TEST(SingleBytes, ControlBytes) { expect_cases(kControlBytes); }

// Whichever of 0x08 and 0x7F is the erase character gives 0x0E08. The spare one differs by case: a
// spare 0x08 is Ctrl-H, a spare 0x7F is Ctrl-Backspace.
TEST(SingleBytes, EraseCharacterDecidesBackspace) {
  // A leading ESC adds Alt and changes only the low byte: 0x0E08 becomes 0x0EF0, and 0x2308
  // becomes 0x2300.
  constexpr std::array kEraseDel = {
      key("DEL is Backspace", "\x7F", 0x0E08),
      key("BS is Ctrl-H", "\x08", 0x2308),
      key("Alt-Backspace", "\033\x7F", 0x0EF0),
      key("Alt-Ctrl-H", "\033\x08", 0x2300),
  };
  // With Alt held the two bytes give the same word, 0x0EF0, though without it they differ in the
  // low byte.
  constexpr std::array kEraseBs = {
      key("BS is Backspace", "\x08", 0x0E08),
      key("DEL is Ctrl-Backspace", "\x7F", 0x0E7F),
      key("Alt-Backspace", "\033\x08", 0x0EF0),
      key("Alt-Ctrl-Backspace", "\033\x7F", 0x0EF0),
  };
  // The runs below share this object, so each erase value must be set before the call that depends
  // on it.
  KeyDecoderOptions options;
  options.erase = 0x7F;
  expect_cases(kEraseDel, false, options);
  options.erase = 0x08;
  expect_cases(kEraseBs, false, options);
  // An erase character that is neither leaves DEL as Backspace.
  options.erase = 0x15;
  expect_cases(kEraseDel, false, options);
  // The other control bytes do not move with it.
  options.erase = 0x08;
  expect_cases(kControlBytes, false, options);
}

// These characters come with scan code 0 and the code page 437 code in the low byte. Lookalikes
// fold onto one code, as beta and sharp s both give 0xE1; characters without a code are dropped,
// not replaced.
TEST(TypedCharacters, CodePage437UpperHalf) {
  // C3 87 decodes as 3 << 6 | 7 = U+00C7, which is code 0x80. The closing 2 in the last row counts
  // the bytes taken, leaving the second character for the next call.
  constexpr std::array kCases = {
      key("C cedilla", "\xC3\x87", 0x0080),
      key("u diaeresis", "\xC3\xBC", 0x0081),
      key("e acute", "\xC3\xA9", 0x0082),
      key("peseta", "\xE2\x82\xA7", 0x009E),
      key("f hook", "\xC6\x92", 0x009F),
      key("light shade", "\xE2\x96\x91", 0x00B0),
      key("box vertical", "\xE2\x94\x82", 0x00B3),
      key("full block", "\xE2\x96\x88", 0x00DB),
      key("alpha", "\xCE\xB1", 0x00E0),
      key("sharp s", "\xC3\x9F", 0x00E1),
      key("beta for sharp s", "\xCE\xB2", 0x00E1),
      key("micro sign", "\xC2\xB5", 0x00E6),
      key("mu for micro sign", "\xCE\xBC", 0x00E6),
      key("ohm sign for omega", "\xE2\x84\xA6", 0x00EA),
      key("angstrom sign", "\xE2\x84\xAB", 0x008F),
      key("no-break space", "\xC2\xA0", 0x00FF),
      key("black square", "\xE2\x96\xA0", 0x00FE),
      // The glyphs of the control range are typed the way Alt plus keypad digits types them.
      key("white smiling face", "\xE2\x98\xBA", 0x0001),
      key("house", "\xE2\x8C\x82", 0x007F),
      drop("euro sign", "\xE2\x82\xAC"),
      drop("A grave", "\xC3\x80"),
      drop("E circumflex", "\xC3\x8A"),
      drop("left double quotation mark", "\xE2\x80\x9C"),
      drop("CJK ideograph", "\xE4\xB8\xAD"),
      drop("emoji", "\xF0\x9F\x98\x80"),
      drop("C1 control U+0085", "\xC2\x85"),
      key("first character of two", "\xC3\xA9\xC3\xA9", 0x0082, 2),
  };
  expect_cases(kCases);
}

// A sequence is dropped as soon as it can no longer become valid, and waits while it still can.
// The byte that broke it is not swallowed: after E2 96 the count is 2, so the A is still there to
// be read as a key.
TEST(TypedCharacters, StrictUtf8) {
  // E0 80, ED A0, F0 80 and F4 90 already fail at the second byte, hence a count of 1. The
  // literals before A are split because a hex escape would otherwise take the A as another digit.
  constexpr std::array kCases = {
      drop("overlong NUL: C0 is no lead byte", "\xC0\x80", 1),
      drop("C1 is no lead byte", "\xC1\xBF", 1),
      drop("overlong three-byte form", "\xE0\x80\xAF", 1),
      drop("surrogate", "\xED\xA0\x80", 1),
      drop("overlong four-byte form", "\xF0\x80\x80\xAF", 1),
      drop("beyond U+10FFFF", "\xF4\x90\x80\x80", 1),
      drop("F5", "\xF5\x80\x80\x80", 1),
      drop("FF", "\xFF"),
      drop("lone continuation byte", "\x80"),
      drop("lead cut short by ASCII",
           "\xC3"
           "A",
           1),
      drop("three-byte form cut short after two",
           "\xE2\x96"
           "A",
           2),
      drop("lead cut short by ESC", "\xC3\033[A", 1),
      wait("lead alone", "\xC3"),
      wait("three-byte form after two", "\xE2\x96"),
      wait("four-byte form after three", "\xF0\x9F\x98"),
  };
  expect_cases(kCases);
}

TEST(TypedCharacters, IncompleteCharacterAfterTimeout) {
  constexpr std::array kCases = {
      drop("lead alone", "\xC3"),
      drop("three-byte form after two", "\xE2\x96"),
      key("complete character unaffected", "\xC3\xA9", 0x0082),
  };
  // True means the wait has run out: C3 and E2 96, which wait in StrictUtf8, are now dropped.
  expect_cases(kCases, true);
}

// A letter and its combining mark make one key, so e with CC 81 gives 0x0082, not the plain
// 0x1265. A letter does not wait for a mark that is only half there: e with CC gives 0x1265 and
// takes one byte.
TEST(TypedCharacters, DecomposedLettersCompose) {
  constexpr std::array kCases = {
      key("e + acute", "e\xCC\x81", 0x0082),
      key("E + acute", "E\xCC\x81", 0x0090),
      key("A + ring", "A\xCC\x8A", 0x008F),
      key("n + tilde", "n\xCC\x83", 0x00A4),
      key("c + cedilla", "c\xCC\xA7", 0x0087),
      key("y + diaeresis", "y\xCC\x88", 0x0098),
      drop("A + grave has no PC character", "A\xCC\x80"),
      key("a letter before a plain letter", "ab", 0x1E61, 1),
      key("a letter before an incomplete mark", "e\xCC", 0x1265, 1),
      drop("a mark alone", "\xCC\x81"),
      drop("Alt and a composed letter", "\033e\xCC\x81"),
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace wendril::terminal::test
