// The headless host: when scripted keys arrive, what a waiting program gets, what the flush drops,
// that a script that runs dry fails the test instead of hanging it, text typed key by key, the
// wait handler that lets a test watch and drive a program mid-run, and the display read as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Every word the host hands over at once, in order.
std::vector<std::uint16_t> typed_words(HeadlessHost& host) {
  std::vector<std::uint16_t> words;
  KeyBuffer buffer;
  do {
    host.service_keyboard(buffer, false);
    while (!buffer.empty()) words.push_back(buffer.pop());
  } while (host.keys_left() > 0);
  return words;
}

struct TypedText {
  const char* name;
  std::string_view text;
  std::vector<std::uint16_t> words;
};

class TypeTextTest : public MachineTest, public ::testing::WithParamInterface<TypedText> {};

TEST_P(TypeTextTest, TypesTheKeysAUserPresses) {
  keyboard().type_text(GetParam().text);
  EXPECT_EQ(typed_words(keyboard()), GetParam().words);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, TypeTextTest,
    ::testing::Values(
        TypedText{"LettersDigitsAndShift", "aZ 1!", {0x1E61, 0x2C5A, 0x3920, 0x0231, 0x0221}},
        TypedText{"Punctuation", "~/?", {0x297E, 0x352F, 0x353F}},
        TypedText{"Editing", "\n\r\t\b\x1b", {0x1C0D, 0x1C0D, 0x0F09, 0x0E08, 0x011B}},
        TypedText{"ControlLetters", "\x01\x03\x1a", {0x1E01, 0x2E03, 0x2C1A}},
        TypedText{"Ctrl2", "\0"sv, {0x0300}},
        // Esc is a key of its own; what follows it is typed as text.
        TypedText{"NoEscapeSequences", "\x1b[A", {0x011B, 0x1A5B, 0x1E41}},
        // Code page 437 characters without a key come as Alt and the keypad digits give them.
        TypedText{
            "CodePageCharacters", "\xc3\xa9\xe2\x94\x80\xe2\x96\x88", {0x0082, 0x00C4, 0x00DB}},
        TypedText{"Empty", "", {}}),
    CaseName{});

TEST_F(MachineTest, TextThatNoKeyTypesIsRefusedWhole) {
  for (std::string_view text : {"ab\xe2\x82\xac"sv, "ab\xff"sv, "ab\xc3"sv, "ab\x80"sv}) {
    EXPECT_THROW(keyboard().type_text(text), std::invalid_argument) << text;
    EXPECT_EQ(keyboard().keys_left(), 0U) << text;
  }
}

TEST_F(MachineTest, WaitHandlerDrivesTheProgramOneWaitAtATime) {
  // A program that shows the last key it read in cell (0, 0) and reads three keys.
  std::vector<std::string> seen;
  keyboard().on_wait([&](HeadlessHost& h) {
    seen.push_back(display_text(0, 0, 1));
    h.type_text(seen.size() == 1 ? "x" : "y");
  });
  poke16(kColourSegment, 0, 0x072D);
  for (int i = 0; i < 3; ++i) {
    const std::uint16_t word = call21({.ah = 0x08}).al;
    poke16(kColourSegment, 0, static_cast<std::uint16_t>(0x0700 | word));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "x", "y"}));
  EXPECT_EQ(keyboard().waits(), 3U);
}

TEST_F(MachineTest, WaitHandlerIsNotCalledForKeysAlreadyThereOrForPeeks) {
  int calls = 0;
  keyboard().on_wait([&](HeadlessHost& h) {
    ++calls;
    h.type(keys::kEsc);
  });
  keyboard().type_text("ab");
  call16({.ah = 0x01});
  call21({.ah = 0x0B});
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x1E61);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), 0x3062);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(call16({.ah = 0x00}).ax(), keys::kEsc);
  EXPECT_EQ(calls, 1);
}

TEST_F(MachineTest, WaitHandlerThatTypesNothingEndsInScriptExhausted) {
  keyboard().on_wait([](HeadlessHost&) {});
  EXPECT_THROW(call21({.ah = 0x08}), ScriptExhausted);
  EXPECT_EQ(keyboard().waits(), 1U);
}

TEST_F(MachineTest, WaitHandlerCanEndTheProgramWithItsOwnException) {
  struct Done {};
  keyboard().on_wait([](HeadlessHost&) { throw Done{}; });
  EXPECT_THROW(call16({.ah = 0x00}), Done);
}

TEST_F(MachineTest, WaitHandlerCanReplaceItself) {
  std::string order;
  keyboard().on_wait([&](HeadlessHost& h) {
    order += '1';
    h.type_text("a");
    h.on_wait([&](HeadlessHost& again) {
      order += '2';
      again.type_text("b");
    });
  });
  call16({.ah = 0x00});
  call16({.ah = 0x00});
  EXPECT_EQ(order, "12");
}

TEST_F(MachineTest, ConsoleGivenBackUntilTheNextKeyboardService) {
  poke16(kColourSegment, 0, 0x0741);
  give_back_console();
  EXPECT_TRUE(keyboard().given_back());
  EXPECT_EQ(keyboard().give_backs(), 1U);
  EXPECT_EQ(display_text(0, 0, 1), "A");  // the display keeps what it holds
  call16({.ah = 0x01});
  EXPECT_FALSE(keyboard().given_back());
  give_back_console();
  give_back_console();
  EXPECT_EQ(keyboard().give_backs(), 3U);
}

TEST(GiveBackConsoleTest, StartsNoHostToGiveBack) {
  install_host(nullptr);
  give_back_console();
  EXPECT_FALSE(host_installed());
}

TEST_F(MachineTest, DisplayReadsAsText) {
  const std::string_view hello = "Hello";
  for (std::size_t i = 0; i < hello.size(); ++i) {
    poke16(kColourSegment, static_cast<std::uint16_t>((3 * 80 + 75 + i) * 2),
           static_cast<std::uint16_t>(0x1E00 | static_cast<std::uint8_t>(hello[i])));
  }
  poke16(kColourSegment, (3 * 80 + 10) * 2, 0x07C9);
  EXPECT_EQ(display_text(3, 75, 5), "Hello");
  EXPECT_EQ(display_text(3, 78, 5), "lo");  // the rest is off the screen
  EXPECT_EQ(display_text(-1, 0, 3), "");
  EXPECT_EQ(display_row(3), std::string(10, ' ') + "\xc9" + std::string(64, ' ') + "Hello");
  EXPECT_EQ(display_row(4), "");
  EXPECT_EQ(display_attribute(3, 76), 0x1E);
  EXPECT_EQ(display_attribute(3, 80), 0);
}

}  // namespace
}  // namespace wendril::pc::testing
