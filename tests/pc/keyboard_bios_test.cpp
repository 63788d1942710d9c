// The BIOS keyboard service, int 16h, and its type-ahead buffer: what functions 00h and 01h hand
// over of the words an enhanced keyboard stores, the 15 keys its ring of 16 words holds, and when
// the host is asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

struct FilterCase {
  const char* name;
  std::uint16_t stored;
  std::optional<std::uint16_t> returned;  // nothing: function 00h discards it
};

const FilterCase kFilterCases[] = {
    {"letter", 0x1E61, 0x1E61},
    {"ctrl_c_is_a_character", 0x2E03, 0x2E03},
    {"f1", 0x3B00, 0x3B00},
    {"grey_up", 0x48E0, 0x4800},
    {"grey_delete", 0x53E0, 0x5300},
    {"grey_ctrl_home", 0x77E0, 0x7700},
    {"grey_ctrl_pgup", 0x84E0, 0x8400},
    {"keypad_enter", 0xE00D, 0x1C0D},
    {"keypad_ctrl_enter", 0xE00A, 0x1C0A},
    {"keypad_slash", 0xE02F, 0x352F},
    {"ctrl_break", 0x0000, 0x0000},
    {"ctrl_pgup_last_84_key_scan", 0x8400, 0x8400},
    {"alt_keypad_224_is_a_character", 0x00E0, 0x00E0},
    {"alt_keypad_240_is_a_character", 0x00F0, 0x00F0},
    {"f11", 0x8500, std::nullopt},
    {"f12", 0x8600, std::nullopt},
    {"ctrl_grey_up", 0x8DE0, std::nullopt},
    {"alt_keypad_enter", 0xA600, std::nullopt},
    {"fill_in_alt_bracket", 0x1AF0, std::nullopt},
    {"fill_in_alt_backspace", 0x0EF0, std::nullopt},
};

class FilterTest : public MachineTest, public ::testing::WithParamInterface<FilterCase> {};

constexpr std::uint16_t kSentinel = 0x1F73;  // 's', typed after the key under test

TEST_P(FilterTest, ReadHandsOverWhatAn84KeyKeyboardGives) {
  const FilterCase& c = GetParam();
  keyboard().type({c.stored, kSentinel});
  EXPECT_EQ(call16({.ah = 0x00}).ax(), c.returned.value_or(kSentinel));
}

TEST_P(FilterTest, PeekShowsWhatReadReturnsNext) {
  const FilterCase& c = GetParam();
  keyboard().type({c.stored, kSentinel});
  const Regs peeked = call16({.ah = 0x01});
  EXPECT_FALSE(peeked.zf);
  EXPECT_EQ(peeked.ax(), c.returned.value_or(kSentinel));
  EXPECT_EQ(call16({.ah = 0x01}).ax(), peeked.ax());  // still there
  EXPECT_EQ(call16({.ah = 0x00}).ax(), peeked.ax());
}

INSTANTIATE_TEST_SUITE_P(Function00h, FilterTest, ::testing::ValuesIn(kFilterCases), CaseName());

// Functions 10h and 11h, the AT enhanced keyboard's read and peek: every key reaches the program,
// the grey keys with their 0xE0 character, keypad Enter and / with scan 0xE0; only the fill-in
// character 0xF0 becomes 0.
struct EnhancedCase {
  const char* name;
  std::uint16_t stored;
  std::uint16_t returned;
};

constexpr EnhancedCase kEnhancedCases[] = {
    {"letter", 0x1E61, 0x1E61},
    {"f1", 0x3B00, 0x3B00},
    {"f11", 0x8500, 0x8500},
    {"shift_f12", 0x8800, 0x8800},
    {"grey_up", 0x48E0, 0x48E0},
    {"ctrl_grey_up", 0x8DE0, 0x8DE0},
    {"keypad_enter", 0xE00D, 0xE00D},
    {"keypad_slash", 0xE02F, 0xE02F},
    {"alt_keypad_enter", 0xA600, 0xA600},
    {"fill_in_alt_bracket", 0x1AF0, 0x1A00},
    {"fill_in_alt_backspace", 0x0EF0, 0x0E00},
    {"alt_keypad_240_is_a_character", 0x00F0, 0x00F0},
    {"alt_keypad_224_is_a_character", 0x00E0, 0x00E0},
    {"ctrl_break", 0x0000, 0x0000},
};

class EnhancedTest : public MachineTest, public ::testing::WithParamInterface<EnhancedCase> {};

TEST_P(EnhancedTest, ReadHandsOverEveryKey) {
  keyboard().type({GetParam().stored, kSentinel});
  EXPECT_EQ(call16({.ah = 0x10}).ax(), GetParam().returned);
  EXPECT_EQ(call16({.ah = 0x10}).ax(), kSentinel);
}

TEST_P(EnhancedTest, PeekShowsWhatReadReturnsNext) {
  keyboard().type({GetParam().stored, kSentinel});
  const Regs peeked = call16({.ah = 0x11});
  EXPECT_FALSE(peeked.zf);
  EXPECT_EQ(peeked.ax(), GetParam().returned);
  EXPECT_EQ(call16({.ah = 0x11}).ax(), peeked.ax());  // still there
  EXPECT_EQ(call16({.ah = 0x10}).ax(), peeked.ax());
}

INSTANTIATE_TEST_SUITE_P(Function10h, EnhancedTest, ::testing::ValuesIn(kEnhancedCases),
                         CaseName());

TEST_F(MachineTest, EnhancedPeekWithNoKeySetsZeroFlagAndReadWithNoneLeftThrows) {
  EXPECT_TRUE(call16({.ah = 0x11}).zf);
  EXPECT_THROW(call16({.ah = 0x10}), ScriptExhausted);
}

// The two reads take from one buffer: a word the 84-key read discards is gone for the enhanced
// read too, and one the enhanced read takes is not seen again.
TEST_F(MachineTest, TheTwoReadsShareTheBuffer) {
  keyboard().type({0x8500, 0x48E0, 0x8600, 0x1E61});
  EXPECT_EQ(call16({.ah = 0x10}).ax(), 0x8500);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x4800);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61) << "F12 dropped by the 84-key read";
  EXPECT_TRUE(call16({.ah = 0x11}).zf);
}

// Function 05h: a word stored as if typed, after the keys already waiting, until the buffer is
// full.
TEST_F(MachineTest, StoreKeyAppendsAWordUntilTheBufferIsFull) {
  keyboard().type(0x1E61);
  (void)call16({.ah = 0x01});  // the typed key reaches the buffer
  EXPECT_EQ(call16({.ah = 0x05, .cl = 0x00, .ch = 0x85}).al, 0);
  EXPECT_EQ(call16({.ah = 0x10}).ax(), 0x1E61);
  EXPECT_EQ(call16({.ah = 0x10}).ax(), 0x8500);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(call16({.ah = 0x05, .cl = 0x62, .ch = 0x30}).al, 0) << i;
  }
  EXPECT_EQ(call16({.ah = 0x05, .cl = 0x63, .ch = 0x2E}).al, 1) << "the sixteenth";
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x3062);
}

TEST_F(MachineTest, PeekWithNoKeySetsZeroFlagAndDoesNotWait) {
  const Regs r = call16({.ah = 0x01});  // the script is empty: a wait would throw
  EXPECT_TRUE(r.zf);
  keyboard().type(0x1E61);
  EXPECT_FALSE(call16({.ah = 0x01}).zf);
}

TEST_F(MachineTest, PeekDropsTheWordsReadWouldDiscard) {
  keyboard().type({0x8500, 0x1AF0});
  EXPECT_TRUE(call16({.ah = 0x01}).zf);
  keyboard().type(0x1E61);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);
}

TEST_F(MachineTest, ReadWaitsPastDiscardedWords) {
  // The host hands over only an F11 while the program waits: the BIOS waits on for a real key.
  keyboard().type(0x8500);
  keyboard().pause(10);
  keyboard().type(0x1E61);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);
  EXPECT_EQ(keyboard().keys_left(), 0U);
}

TEST_F(MachineTest, ReadWithNothingLeftToTypeThrows) {
  keyboard().type(0x1E61);
  call16({.ah = 0x00});
  EXPECT_THROW(call16({.ah = 0x00}), ScriptExhausted);
}

TEST_F(MachineTest, ReadWithOnlyDiscardedWordsLeftThrows) {
  keyboard().type({0x8500, 0x8600});
  EXPECT_THROW(call16({.ah = 0x00}), ScriptExhausted);
}

TEST_F(MachineTest, SixteenthKeyWaitsInTheHostAndNoneIsLost) {
  for (std::uint16_t i = 0; i < 20; ++i) keyboard().type(static_cast<std::uint16_t>(0x1E00 + i));
  call16({.ah = 0x01});
  EXPECT_EQ(keyboard().keys_left(), 5U);  // the buffer took 15
  for (std::uint16_t i = 0; i < 20; ++i) {
    EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E00 + i);
  }
}

TEST_F(MachineTest, EveryKeyboardCallAsksTheHostOnceAndCounts) {
  keyboard().type({0x1E61, 0x1F73});
  call16({.ah = 0x01});
  call16({.ah = 0x00});
  call16({.ah = 0x00});
  call16({.ah = 0x01});
  call16({.ah = 0x05});  // not a keyboard function this machine has
  EXPECT_EQ(counters().keyboard_queries, 4U);
  EXPECT_EQ(keyboard().queries(), 4U);
}

TEST(KeyBufferTest, HoldsFifteenWordsInOrder) {
  KeyBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.pop(), 0);  // empty stays empty
  EXPECT_TRUE(buffer.empty());
  // Go round the ring more than once.
  for (std::uint16_t round = 0; round < 3; ++round) {
    for (std::uint16_t i = 0; i < KeyBuffer::kCapacity; ++i) {
      EXPECT_TRUE(buffer.push(static_cast<std::uint16_t>(round << 8 | i)));
    }
    EXPECT_TRUE(buffer.full());
    EXPECT_EQ(buffer.room(), 0U);
    EXPECT_FALSE(buffer.push(0xFFFF));
    for (std::uint16_t i = 0; i < KeyBuffer::kCapacity; ++i) {
      EXPECT_EQ(buffer.front(), round << 8 | i);
      EXPECT_EQ(buffer.pop(), round << 8 | i);
    }
    EXPECT_TRUE(buffer.empty());
    buffer.push(0x0101);
    buffer.pop();  // shift the start of the ring
  }
  buffer.push(1);
  buffer.push(2);
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0U);
  EXPECT_EQ(buffer.room(), KeyBuffer::kCapacity);
}

}  // namespace
}  // namespace wendril::pc::testing
