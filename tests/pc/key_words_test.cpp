// The key names a test types with: each names the word that the terminal host puts into the BIOS
// buffer when a user presses that key in an xterm, so a headless test types what a real user
// would. The key decoder is the judge; it was written from the PC's key tables, these names by
// hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "support/case_name.h"
#include "wendril/key_words.h"
#include "wendril/terminal/key_decoder.h"

namespace wendril::pc::testing {
namespace {

using wendril::test::CaseName;

// Pairs each key name's constant with the bytes an xterm sends and runs those bytes through the
// terminal's key decoder, so that the two must agree on the word. The parameterized test takes one
// pair at a time from the table. Two plain tests cover what the table cannot: arguments that name
// no key, and use of the names in constant expressions.
struct NamedKey {
  const char* name;
  std::uint16_t word;
  // A view keeps its own length, which lets the zero byte of Ctrl2 count as input.
  std::string_view xterm;  // what an xterm sends for the key
};

class KeyNameTest : public ::testing::TestWithParam<NamedKey> {};

TEST_P(KeyNameTest, IsTheWordTheTerminalHostStores) {
  const std::string_view bytes = GetParam().xterm;
  // The decoder takes unsigned bytes, so the characters are viewed as such without a copy.
  const terminal::KeyResult decoded = terminal::decode_key(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), true);
  // Without a decoded key the length and word mean nothing for this test, so it stops here.
  ASSERT_EQ(decoded.status, terminal::KeyStatus::kKey);
  // The sequence must be used up whole: for "\x1b[A" the length has to be 3, so a decoder that
  // took the first byte alone as Esc would fail.
  EXPECT_EQ(decoded.length, bytes.size());
  EXPECT_EQ(GetParam().word, decoded.word);
}

using namespace std::string_view_literals;

// Some Alt rows split their literal because a hex escape takes every hex digit that follows:
// "\x1ba" would be read as one escape, not as Esc and 'a'. 'x', 'm' and 'Q' are no hex digits and
// need no split. Ctrl2 needs the sv suffix, since a view made from a plain "\0" would stop at the
// zero and be empty. Both cases of a letter appear for alt and ctrl, as in ctrl('a') and
// ctrl('Z').
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyNameTest,
    ::testing::Values(
        NamedKey{"Esc", keys::kEsc, "\x1b"}, NamedKey{"Enter", keys::kEnter, "\r"},
        NamedKey{"Backspace", keys::kBackspace, "\x7f"}, NamedKey{"Tab", keys::kTab, "\t"},
        NamedKey{"ShiftTab", keys::kShiftTab, "\x1b[Z"}, NamedKey{"Space", keys::kSpace, " "},
        NamedKey{"Up", keys::kUp, "\x1b[A"}, NamedKey{"Down", keys::kDown, "\x1b[B"},
        NamedKey{"Right", keys::kRight, "\x1b[C"}, NamedKey{"Left", keys::kLeft, "\x1b[D"},
        NamedKey{"Home", keys::kHome, "\x1b[H"}, NamedKey{"End", keys::kEnd, "\x1b[F"},
        NamedKey{"PageUp", keys::kPageUp, "\x1b[5~"},
        NamedKey{"PageDown", keys::kPageDown, "\x1b[6~"},
        NamedKey{"Insert", keys::kInsert, "\x1b[2~"}, NamedKey{"Delete", keys::kDelete, "\x1b[3~"},
        NamedKey{"CtrlLeft", keys::kCtrlLeft, "\x1b[1;5D"},
        NamedKey{"CtrlRight", keys::kCtrlRight, "\x1b[1;5C"},
        NamedKey{"CtrlHome", keys::kCtrlHome, "\x1b[1;5H"},
        NamedKey{"CtrlEnd", keys::kCtrlEnd, "\x1b[1;5F"},
        NamedKey{"CtrlPageUp", keys::kCtrlPageUp, "\x1b[5;5~"},
        NamedKey{"CtrlPageDown", keys::kCtrlPageDown, "\x1b[6;5~"},
        NamedKey{"CtrlC", keys::kCtrlC, "\x03"}, NamedKey{"Ctrl2", keys::kCtrl2, "\0"sv},
        NamedKey{"F1", keys::f(1), "\x1bOP"}, NamedKey{"F5", keys::f(5), "\x1b[15~"},
        NamedKey{"F10", keys::f(10), "\x1b[21~"}, NamedKey{"F11", keys::f(11), "\x1b[23~"},
        NamedKey{"F12", keys::f(12), "\x1b[24~"},
        NamedKey{"ShiftF1", keys::shift_f(1), "\x1b[1;2P"},
        NamedKey{"ShiftF10", keys::shift_f(10), "\x1b[21;2~"},
        NamedKey{"ShiftF12", keys::shift_f(12), "\x1b[24;2~"},
        NamedKey{"CtrlF3", keys::ctrl_f(3), "\x1b[13;5~"},
        NamedKey{"CtrlF11", keys::ctrl_f(11), "\x1b[23;5~"},
        NamedKey{"AltF4", keys::alt_f(4), "\x1b[1;3S"},
        NamedKey{"AltF12", keys::alt_f(12), "\x1b[24;3~"},
        NamedKey{"AltX", keys::alt('x'), "\x1bx"}, NamedKey{"AltShiftQ", keys::alt('Q'), "\x1bQ"},
        NamedKey{"AltM", keys::alt('m'), "\x1bm"},
        NamedKey{"AltA", keys::alt('a'),
                 "\x1b"
                 "a"},
        NamedKey{"Alt1", keys::alt('1'),
                 "\x1b"
                 "1"},
        NamedKey{"Alt0", keys::alt('0'),
                 "\x1b"
                 "0"},
        NamedKey{"AltMinus", keys::alt('-'), "\x1b-"},
        NamedKey{"AltEquals", keys::alt('='), "\x1b="}, NamedKey{"CtrlA", keys::ctrl('a'), "\x01"},
        NamedKey{"CtrlZ", keys::ctrl('Z'), "\x1a"}, NamedKey{"CtrlL", keys::ctrl('l'), "\x0c"}),
    CaseName{});

// The numbers lie just outside the range 1 to 12 and give out_of_range; a character that has no
// such key gives invalid_argument instead.
TEST(KeyNamesTest, KeysThatDoNotExistAreRefused) {
  EXPECT_THROW((void)keys::f(0), std::out_of_range);
  EXPECT_THROW((void)keys::alt_f(13), std::out_of_range);
  EXPECT_THROW((void)keys::alt('!'), std::invalid_argument);
  EXPECT_THROW((void)keys::ctrl('1'), std::invalid_argument);
}

// These are checked while compiling, so a wrong value stops the build and the test has nothing
// left to do when it runs. They also require the functions to stay usable in constant expressions,
// although they throw on bad arguments.
TEST(KeyNamesTest, AreConstantsWhereTheArgumentIs) {
  static_assert(keys::f(12) == 0x8600);
  static_assert(keys::ctrl('c') == keys::kCtrlC);
  // The low byte is zero because Alt with a letter gives no character; the high byte, 0x19, is the
  // scan code of P.
  static_assert(keys::alt('p') == 0x1900);
}

}  // namespace
}  // namespace wendril::pc::testing
