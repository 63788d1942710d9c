// The adapter's keyboard side: kbd_read's extended-key convention over int 16h 00h, kbd_ready's
// look without taking, and the enhanced functions' words as stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "adapter_fixture.h"

namespace wendril::test {
namespace {

struct ReadCase {
  const char* name;
  std::uint16_t typed;
  std::vector<std::uint16_t> results;  // of successive kbd_read calls
};

const ReadCase kReadCases[] = {
    {"letter", 0x1E61, {0x1E61}},
    {"f1", 0x3B00, {0x3B00, 0x003B}},
    {"alt_q", 0x1000, {0x1000, 0x0010}},
    {"grey_up", 0x48E0, {0x4800, 0x0048}},
    {"keypad_enter", 0xE00D, {0x1C0D}},
    {"ctrl_c_is_a_character", 0x2E03, {0x2E03}},
    {"ctrl_break_holds_nothing", 0x0000, {0x0000}},
    {"f11_is_not_a_key_here", 0x8500, {}},
};

class ReadTest : public AdapterTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ReadGivesTheWordThenTheHeldScanCode) {
  const ReadCase& c = GetParam();
  keyboard().type({c.typed, 0x1F73});
  for (const std::uint16_t result : c.results) EXPECT_EQ(kbd_read(), result);
  EXPECT_EQ(kbd_pending_scan, 0);
  EXPECT_EQ(kbd_read(), 0x1F73);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadTest, ::testing::ValuesIn(kReadCases), CaseName());

TEST_F(AdapterTest, HeldScanCodeComesWithoutAskingTheKeyboard) {
  keyboard().type(0x3B00);
  EXPECT_EQ(kbd_read(), 0x3B00);
  EXPECT_EQ(kbd_pending_scan, 0x3B);
  const std::uint64_t queries = pc::counters().keyboard_queries;
  EXPECT_EQ(kbd_read(), 0x003B);  // the script is empty: a wait would throw
  EXPECT_EQ(pc::counters().keyboard_queries, queries);
  EXPECT_THROW(static_cast<void>(kbd_read()), pc::ScriptExhausted);
}

TEST_F(AdapterTest, ReadyWithNoKeyIsZeroAndDoesNotWait) {
  EXPECT_EQ(kbd_ready(), 0);
  EXPECT_EQ(pc::counters().keyboard_queries, 1U);
}

TEST_F(AdapterTest, ReadyShowsTheKeyAndLeavesIt) {
  keyboard().type(0x48E0);
  EXPECT_EQ(kbd_ready(), 0x4800);
  EXPECT_EQ(kbd_ready(), 0x4800);
  EXPECT_EQ(kbd_read(), 0x4800);
  EXPECT_EQ(kbd_ready(), 0);
}

TEST_F(AdapterTest, ReadyTakesTheZeroWordForNoKey) {
  keyboard().type(0x0000);  // Ctrl-Break
  EXPECT_EQ(kbd_ready(), 0);
  EXPECT_EQ(kbd_read(), 0x0000);  // it was there all the same
}

TEST_F(AdapterTest, ReadyIgnoresKeysTheBiosDiscards) {
  keyboard().type(0x8500);
  EXPECT_EQ(kbd_ready(), 0);
}

// The enhanced functions hand over the word as stored: keys an 84-key keyboard lacks, and a grey
// key's 0xE0 character; a peek leaves the key, a store queues a word behind what was typed.
TEST_F(AdapterTest, EnhancedReadsGiveTheStoredWordAndAStoreQueuesOne) {
  std::uint16_t word = 0x1234;
  EXPECT_FALSE(kbd_peek_enhanced(word));
  EXPECT_EQ(word, 0x1234);  // left alone
  keyboard().type({0x8500, 0x48E0});
  EXPECT_TRUE(kbd_peek_enhanced(word));
  EXPECT_EQ(word, 0x8500);  // F11
  EXPECT_EQ(kbd_read_enhanced(), 0x8500);
  EXPECT_TRUE(kbd_store(0x1E61));
  EXPECT_EQ(kbd_read_enhanced(), 0x48E0);  // grey Up, its 0xE0 kept
  EXPECT_EQ(kbd_read_enhanced(), 0x1E61);
  EXPECT_EQ(kbd_pending_scan, 0);
  EXPECT_FALSE(kbd_peek_enhanced(word));
}

}  // namespace
}  // namespace wendril::test
