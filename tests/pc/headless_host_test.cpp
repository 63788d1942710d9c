// The headless host: when scripted keys arrive, what a waiting program gets, what the flush drops,
// and that a script that runs dry fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

// Peeks until the key shows; returns the number of peeks that found nothing.
int peeks_before_key(int limit) {
  for (int misses = 0; misses < limit; ++misses) {
    if (!call16({.ah = 0x01}).zf) return misses;
  }
  return limit;
}

struct PauseCase {
  std::uint64_t pause;
  int misses;  // peeks that see no key before it comes
};

class PauseTest : public MachineTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, KeyComesAfterThatManyMoreCalls) {
  keyboard().pause(GetParam().pause);
  keyboard().type(0x1E61);
  EXPECT_EQ(peeks_before_key(20), GetParam().misses);
}

INSTANTIATE_TEST_SUITE_P(Pauses, PauseTest,
                         ::testing::Values(PauseCase{0, 0}, PauseCase{1, 1}, PauseCase{5, 5}));

TEST_F(MachineTest, PausesAddUp) {
  keyboard().type(0x1E61);
  keyboard().pause(2);
  keyboard().type(0x1F73);
  keyboard().pause(3);
  keyboard().type(0x2064);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);  // call 1
  EXPECT_EQ(peeks_before_key(20), 1);            // call 2 misses, call 3 sees 's'
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1F73);  // call 4
  EXPECT_EQ(peeks_before_key(20), 1);            // call 5 misses, call 6 sees 'd'
}

TEST_F(MachineTest, PauseCountsFromWhenItIsMade) {
  for (int i = 0; i < 10; ++i) call16({.ah = 0x01});
  keyboard().pause(2);
  keyboard().type(0x1E61);
  EXPECT_EQ(peeks_before_key(20), 2);
}

TEST_F(MachineTest, KeyTypedLateDoesNotTurnTimeBack) {
  for (int i = 0; i < 10; ++i) call16({.ah = 0x01});
  keyboard().type(0x1E61);  // typed after the program has run a while
  keyboard().pause(3);
  keyboard().type(0x1F73);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);
  EXPECT_EQ(peeks_before_key(20), 2);
}

TEST_F(MachineTest, WaitingProgramGetsTheNextKeyAndItsCompanionsAtOnce) {
  keyboard().type(0x1E61);
  keyboard().pause(100);
  keyboard().type({0x1F73, 0x2064});
  keyboard().pause(100);
  keyboard().type(0x2166);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1F73);  // waited: time passed
  EXPECT_EQ(call16({.ah = 0x01}).ax(), 0x2064);  // typed with 's', so here already
  call16({.ah = 0x00});
  EXPECT_TRUE(call16({.ah = 0x01}).zf);  // 'f' is still 100 calls away
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x2166);
}

TEST_F(MachineTest, ExhaustedScriptThrowsOnlyWhenTheProgramWaits) {
  EXPECT_NO_THROW(call16({.ah = 0x01}));
  EXPECT_NO_THROW(call21({.ah = 0x0B}));
  EXPECT_NO_THROW(call21({.al = 0x06, .ah = 0x0C, .dl = 0xFF}));
  EXPECT_THROW(call16({.ah = 0x00}), ScriptExhausted);
  EXPECT_THROW(call21({.ah = 0x08}), ScriptExhausted);
}

TEST_F(MachineTest, DiscardDropsOnlyKeysAlreadyTyped) {
  for (std::uint16_t i = 0; i < 18; ++i) keyboard().type(static_cast<std::uint16_t>(0x1E00 + i));
  keyboard().pause(1);
  keyboard().type(0x2C7A);
  call16({.ah = 0x01});  // 15 into the buffer, 3 typed keys wait in the host
  keyboard().discard_typeahead();
  EXPECT_EQ(keyboard().keys_left(), 1U);
  for (std::uint16_t i = 0; i < 15; ++i) EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E00 + i);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x2C7A);
}

TEST_F(MachineTest, QueriesCountsServiceCalls) {
  keyboard().type(0x1E61);
  call16({.ah = 0x01});
  call21({.ah = 0x0B});
  call16({.ah = 0x00});
  EXPECT_EQ(keyboard().queries(), 3U);
}

TEST(InstallHeadlessTest, FreshHostOnAFreshMachine) {
  HeadlessHost& first = install_headless(3);
  first.type(0x1E61);
  call16({.ah = 0x01});
  poke16(kColourSegment, 0, 0x1E41);
  HeadlessHost& second = install_headless(7);
  EXPECT_EQ(&host(), &second);
  EXPECT_EQ(second.keys_left(), 0U);
  EXPECT_EQ(second.queries(), 0U);
  EXPECT_EQ(video_mode(), 7);
  EXPECT_EQ(snapshot(), blank_picture(7));
  EXPECT_TRUE(call16({.ah = 0x01}).zf);  // the first host's key was in the old buffer
}

}  // namespace
}  // namespace wendril::pc::testing
