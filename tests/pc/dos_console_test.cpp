// The DOS console services, int 21h: character input with its extended-key convention and break
// handling, input status, and the flush with direct input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

std::uint8_t read_char() { return call21({.ah = 0x08}).al; }
std::uint8_t status() { return call21({.ah = 0x0B}).al; }
Regs flush_then_direct_input() { return call21({.al = 0x06, .ah = 0x0C, .dl = 0xFF}); }

struct InputCase {
  const char* name;
  std::uint16_t stored;
  std::vector<std::uint8_t> bytes;  // what successive calls of function 08h return
};

const InputCase kInputCases[] = {
    {"letter", 0x1E61, {0x61}},
    {"enter", 0x1C0D, {0x0D}},
    {"f1", 0x3B00, {0x00, 0x3B}},
    {"alt_q", 0x1000, {0x00, 0x10}},
    {"grey_up", 0x48E0, {0x00, 0x48}},
    {"grey_ctrl_left", 0x73E0, {0x00, 0x73}},
    // DOS reads an enhanced keyboard with the enhanced BIOS functions: its keys come through.
    {"f11", 0x8500, {0x00, 0x85}},
    {"ctrl_grey_up", 0x8DE0, {0x00, 0x8D}},
    {"fill_in_alt_bracket", 0x1AF0, {0x00, 0x1A}},
    {"keypad_enter", 0xE00D, {0x0D}},
    {"keypad_slash", 0xE02F, {0x2F}},
    {"alt_keypad_224", 0x00E0, {0xE0}},
    // Ctrl-2's scan code is held like any other: no break for the 03 that follows the 0.
    {"ctrl_2", 0x0300, {0x00, 0x03}},
};

class InputTest : public MachineTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputTest, CharacterInputGivesBytes) {
  const InputCase& c = GetParam();
  keyboard().type({c.stored, 0x1F73});
  for (const std::uint8_t byte : c.bytes) EXPECT_EQ(read_char(), byte);
  EXPECT_EQ(read_char(), 0x73);  // nothing more came of the key
}

INSTANTIATE_TEST_SUITE_P(Function08h, InputTest, ::testing::ValuesIn(kInputCases), CaseName());

TEST_F(MachineTest, HeldScanCodeIsReturnedWithoutReadingTheKeyboard) {
  keyboard().type({0x3B00, 0x1E61});
  EXPECT_EQ(read_char(), 0x00);
  const std::size_t left = keyboard().keys_left();
  EXPECT_EQ(read_char(), 0x3B);
  EXPECT_EQ(keyboard().keys_left(), left);
  EXPECT_EQ(call16({.ah = 0x01}).ax(), 0x1E61);  // the next key is still waiting
}

TEST_F(MachineTest, HeldScanCodeNeedsNoKeyToCome) {
  keyboard().type(0x3B00);
  EXPECT_EQ(read_char(), 0x00);
  EXPECT_EQ(read_char(), 0x3B);  // the script is empty: a wait would throw
  EXPECT_THROW(read_char(), ScriptExhausted);
}

TEST_F(MachineTest, CtrlCEndsTheProgram) {
  keyboard().type(0x2E03);
  EXPECT_THROW(read_char(), ProgramBreak);
}

TEST_F(MachineTest, CtrlBreakEndsTheProgram) {
  keyboard().type(0x0000);
  EXPECT_THROW(read_char(), ProgramBreak);
}

TEST_F(MachineTest, BiosHandsOverCtrlCAsACharacter) {
  keyboard().type(0x2E03);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x2E03);
}

TEST(DosBreakTest, ReturningBreakHandlerRestartsTheRead) {
  RecordingHost& host = install_recording();
  host.keys = {0x2E03, 0x0000, 0x1E61};
  EXPECT_EQ(read_char(), 0x61);
  EXPECT_EQ(host.breaks, 2);
  EXPECT_EQ(counters().keyboard_queries, 1U);
}

TEST_F(MachineTest, InputStatusSeesWaitingKeysWithoutTakingThem) {
  EXPECT_EQ(status(), 0x00);
  keyboard().type(0x1E61);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(read_char(), 0x61);
  EXPECT_EQ(status(), 0x00);
}

TEST_F(MachineTest, InputStatusBreaksOnCtrlCAndCtrlBreak) {
  for (std::uint16_t word : {std::uint16_t{0x2E03}, std::uint16_t{0x0000}}) {
    keyboard().type(word);
    EXPECT_THROW(status(), ProgramBreak) << std::hex << word;
  }
}

TEST(DosBreakTest, InputStatusAfterAReturningBreakHandlerSeesTheNextKey) {
  RecordingHost& host = install_recording();
  host.keys = {0x2E03, 0x1E61};
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(host.breaks, 1);
  EXPECT_EQ(read_char(), 0x61);
}

TEST_F(MachineTest, InputStatusCountsTheHeldScanCode) {
  keyboard().type(0x3B00);
  EXPECT_EQ(read_char(), 0x00);
  EXPECT_EQ(status(), 0xFF);
  EXPECT_EQ(read_char(), 0x3B);
  EXPECT_EQ(status(), 0x00);
}

TEST_F(MachineTest, FlushEmptiesBufferHeldScanAndTypeAheadButNotLaterKeys) {
  keyboard().type(0x3B00);
  for (std::uint16_t i = 0; i < 20; ++i) keyboard().type(static_cast<std::uint16_t>(0x1E00 + i));
  keyboard().pause(10);
  keyboard().type(0x2C7A);       // 'z', typed much later
  EXPECT_EQ(read_char(), 0x00);  // F1 read: its scan is held, 16 more keys fill the buffer
  ASSERT_GT(keyboard().keys_left(), 1U);

  const Regs r = flush_then_direct_input();
  EXPECT_TRUE(r.zf);
  EXPECT_EQ(r.al, 0x00);
  EXPECT_EQ(keyboard().keys_left(), 1U);  // only 'z' is left to come
  EXPECT_EQ(status(), 0x00);
  EXPECT_EQ(read_char(), 0x7A);  // the wait brings 'z' at once
}

TEST_F(MachineTest, FlushWithOtherFunctionsOnlyFlushes) {
  keyboard().type({0x1E61, 0x1F73});
  const Regs r = call21({.al = 0x01, .ah = 0x0C, .dl = 0x00, .zf = true});
  EXPECT_EQ(r.al, 0x01);
  EXPECT_TRUE(r.zf);
  EXPECT_EQ(status(), 0x00);
  EXPECT_EQ(keyboard().keys_left(), 0U);
}

TEST_F(MachineTest, DirectInputDoesNoBreakCheck) {
  keyboard().type(0x2E03);
  EXPECT_NO_THROW(flush_then_direct_input());
}

struct QueryCase {
  const char* name;
  Regs call;
  bool int16;
  bool blocks;  // the machine must wait: the buffer is empty and nothing is held
};

const QueryCase kQueryCases[] = {
    {"bios_read_with_nothing", {.ah = 0x00}, true, true},
    {"bios_peek", {.ah = 0x01}, true, false},
    {"dos_input_with_nothing", {.ah = 0x08}, false, true},
    {"dos_status", {.ah = 0x0B}, false, false},
    {"dos_flush", {.al = 0x06, .ah = 0x0C, .dl = 0xFF}, false, false},
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, EveryCallAsksTheHostExactlyOnce) {
  const QueryCase& c = GetParam();
  RecordingHost& host = install_recording();
  host.keys = {0x1E61};  // the host has a key, the buffer has none yet
  Regs r = c.call;
  if (c.int16) {
    int16(r);
  } else {
    int21(r);
  }
  EXPECT_EQ(host.blocks, std::vector<bool>{c.blocks});
  EXPECT_EQ(counters().keyboard_queries, 1U);
}

INSTANTIATE_TEST_SUITE_P(Host, QueryTest, ::testing::ValuesIn(kQueryCases), CaseName());

TEST(DosQueryTest, NoWaitWhenAKeyOrAScanCodeIsThere) {
  RecordingHost& host = install_recording();
  host.keys = {0x3B00};
  EXPECT_EQ(call21({.ah = 0x0B}).al, 0xFF);  // the key is in the buffer now
  EXPECT_EQ(read_char(), 0x00);
  EXPECT_EQ(read_char(), 0x3B);
  EXPECT_EQ(host.blocks, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(counters().keyboard_queries, 3U);
}

TEST(DosQueryTest, FlushAsksTheHostToDiscardTypeAhead) {
  RecordingHost& host = install_recording();
  call21({.al = 0x06, .ah = 0x0C, .dl = 0xFF});
  EXPECT_EQ(host.discards, 1);
  call21({.ah = 0x0B});
  EXPECT_EQ(host.discards, 1);
}

}  // namespace
}  // namespace wendril::pc::testing
