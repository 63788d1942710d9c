// The mouse in a key loop: wgetch's KEY_MOUSE for a WF_MOUSE window once the mouse is started,
// the events getmouse gives (made from the driver's counts in the order they must have come), a
// wait that ends at a key or the mouse, and nothing of it for a program that does not ask.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "support/case_name.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

// The four fields of a MouseEvent in a form that compares and prints, so one EXPECT_EQ can check a
// whole list. The field order is the order in the braces: {BUTTON_LEFT, 2, 3, 1} is a press at row
// 2, column 3.
struct Event {
  std::int16_t button, row, column, pressed;
  friend bool operator==(const Event&, const Event&) = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{button " << e.button << " at (" << e.row << "," << e.column << ") "
             << (e.pressed != 0 ? "pressed" : "released") << "}";
}

// Each OK from getmouse uses up one event, so the loop ends with no event left and the next wgetch
// can report only what comes later.
std::vector<Event> take_events() {
  std::vector<Event> events;
  MouseEvent e{};
  while (getmouse(&e) == OK) events.push_back({e.button, e.row, e.column, e.pressed});
  return events;
}

class MouseLoopTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    win_ = initscr();
    // WF_MOUSE only asks for the mouse. It is not started here: each test calls mouse_on itself or
    // leaves it out to check what happens without it.
    set_window_flag(win_, 1, WF_MOUSE | WF_KEYPAD);
  }
  // The buttons are the state after the report, not a change, so the same value twice is no new
  // press. Nothing is read back here; the library looks at the mouse in the next wgetch.
  void report(std::uint8_t buttons, int row, int column, int wheel = 0) {
    keyboard().mouse({.buttons = buttons, .row = row, .column = column, .wheel = wheel});
  }
  Window* win_ = nullptr;
};

TEST_F(MouseLoopTest, AProgramThatDoesNotAskGetsKeysOnlyAndLeavesTheDriverAlone) {
  // The click comes before the key, yet the first read gives 'a' (0x61, the low byte of the key
  // word): without mouse_on the click is not seen, even though the window has WF_MOUSE.
  keyboard().click(3, 4);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win_), 'a');
  EXPECT_FALSE(pc::mouse_driver_reset());
  MouseEvent e{};
  EXPECT_EQ(getmouse(&e), ERR);
}

TEST_F(MouseLoopTest, WithoutAMouseDriverThereIsNoMouseAndKeysComeAsBefore) {
  pc::load_mouse_driver(false);
  EXPECT_EQ(mouse_on(), 0);
  keyboard().click(3, 4);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win_), 'a');
  MouseEvent e{};
  EXPECT_EQ(getmouse(&e), ERR);
  EXPECT_EQ(mou_level, -1) << "no pointer to keep out of the way of writes";
}

TEST_F(MouseLoopTest, AClickIsAPressAndARelease) {
  ASSERT_EQ(mouse_on(), 3);
  // The pointer starts at the middle of the screen and is drawn by masking the cell: 0x0720 &
  // 0x77FF stays 0x0720, and ^ 0x7700 makes it 0x7020, a blank in reverse video.
  EXPECT_EQ(display_cell(12, 40), (0x0720 & 0x77FF) ^ 0x7700) << "the pointer shows";
  keyboard().click(3, 4);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  MouseEvent e{};
  ASSERT_EQ(getmouse(&e), OK);
  EXPECT_EQ(e.button, BUTTON_LEFT);
  EXPECT_EQ(e.row, 3);
  EXPECT_EQ(e.column, 4);
  EXPECT_EQ(e.pressed, 1);
  // KEY_MOUSE stands for events that wait, not for new ones: only the press was taken above, so
  // this read returns at once for the release.
  EXPECT_EQ(wgetch(win_), KEY_MOUSE) << "the release still waits";
  EXPECT_EQ(take_events(), (std::vector<Event>{{BUTTON_LEFT, 3, 4, 0}}));
  EXPECT_EQ(getmouse(nullptr), ERR);
}

// What comes while the program waits comes in order; within one look at both, the keyboard and
// the mouse say nothing of which came first.
TEST_F(MouseLoopTest, KeysAndClicksComeInTheOrderTheyCame) {
  ASSERT_EQ(mouse_on(), 3);
  keyboard().type(0x1E61);
  // 'a' is already typed, so the first read does not wait. The second read waits and gets the
  // click, and the callback replaces itself so that the next wait, in the third read, gets Up.
  keyboard().on_wait([](pc::HeadlessHost& host) {
    host.click(5, 6, 1);
    host.on_wait([](pc::HeadlessHost& later) { later.type(0x4800); });  // Up
  });
  EXPECT_EQ(wgetch(win_), 'a');
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events(), (std::vector<Event>{{BUTTON_RIGHT, 5, 6, 1}, {BUTTON_RIGHT, 5, 6, 0}}));
  EXPECT_EQ(wgetch(win_), KEY_UP);
}

TEST_F(MouseLoopTest, TheWaitForAKeyEndsAtTheMouse) {
  ASSERT_EQ(mouse_on(), 3);
  keyboard().on_wait([](pc::HeadlessHost& host) {
    host.mouse({.buttons = 0x04, .row = 20, .column = 70});
    // With the callback gone, nothing answers the next wait, which is what makes the last read
    // throw ScriptExhausted.
    host.on_wait({});
  });
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(keyboard().waits(), 1U);
  EXPECT_EQ(take_events(), (std::vector<Event>{{BUTTON_MIDDLE, 20, 70, 1}}));
  EXPECT_THROW(wgetch(win_), pc::ScriptExhausted) << "waits again, and nothing will come";
}

TEST_F(MouseLoopTest, NoDelayGivesMinusOneWithoutWaiting) {
  ASSERT_EQ(mouse_on(), 3);
  set_window_flag(win_, 1, WF_NODELAY);
  EXPECT_EQ(wgetch(win_), -1);
  EXPECT_EQ(keyboard().waits(), 0U);
  keyboard().click(1, 1);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
}

// DOS character input hands over the keys an 84-key BIOS read drops (F11): the look for a key
// before the wait must not throw them away.
TEST_F(MouseLoopTest, AnEnhancedKeyReadThroughDosIsNotLost) {
  ASSERT_EQ(mouse_on(), 3);
  set_window_flag(win_, 1, WF_NODELAY);
  keyboard().type(0x8500);  // F11
  // The key word 0x8500 has a zero character byte, so the key takes two reads: first 0, then the
  // scan code. The 0 is not "no key", which is -1.
  EXPECT_EQ(wgetch(win_), 0);
  EXPECT_EQ(wgetch(win_), KEY_SCAN_F11);
}

// An event is the difference from the state before: 0x02 then 0x06 keeps the right button down and
// adds the middle one, so it gives a right press at (2, 3) and a middle press at (4, 5).
struct OrderCase {
  const char* name;
  std::vector<std::uint8_t> buttons;  // reports at (2, 3) then (4, 5) alternately, between polls
  std::vector<Event> events;
};

const OrderCase kOrderCases[] = {
    {"press_only", {0x01}, {{BUTTON_LEFT, 2, 3, 1}}},
    {"press_and_release", {0x01, 0x00}, {{BUTTON_LEFT, 2, 3, 1}, {BUTTON_LEFT, 4, 5, 0}}},
    {"two_clicks_last_places",
     {0x01, 0x00, 0x01, 0x00},
     {{BUTTON_LEFT, 2, 3, 1},
      {BUTTON_LEFT, 4, 5, 0},
      {BUTTON_LEFT, 2, 3, 1},
      {BUTTON_LEFT, 4, 5, 0}}},
    {"right_and_middle", {0x02, 0x06}, {{BUTTON_RIGHT, 2, 3, 1}, {BUTTON_MIDDLE, 4, 5, 1}}},
};

class OrderTest : public MouseLoopTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, EventsAreTheButtonsHistoryBetweenTwoPolls) {
  ASSERT_EQ(mouse_on(), 3);
  bool second = false;
  // No wgetch comes between the reports, so a single poll has to give back the whole history.
  for (std::uint8_t b : GetParam().buttons) {
    report(b, second ? 4 : 2, second ? 5 : 3);
    second = !second;
  }
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events(), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Polls, OrderTest, ::testing::ValuesIn(kOrderCases), CaseName());

TEST_F(MouseLoopTest, AReleaseThenAPressWhileHeldComeInThatOrder) {
  ASSERT_EQ(mouse_on(), 3);
  report(0x01, 2, 3);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  // Taking the press first leaves the button held at the last poll. One release and one press then
  // follow, the same counts as for a click, and only the held state tells that the release came
  // first.
  EXPECT_EQ(take_events().size(), 1U);
  report(0x00, 4, 5);
  report(0x01, 6, 7);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events(), (std::vector<Event>{{BUTTON_LEFT, 4, 5, 0}, {BUTTON_LEFT, 6, 7, 1}}));
}

TEST_F(MouseLoopTest, WheelStepsArePressesOfTheWheelButtons) {
  ASSERT_EQ(mouse_on(), 3);
  // A positive wheel count is steps down and a negative one steps up. Each step gives one press
  // and no release, so 2 gives two equal events.
  report(0, 8, 9, 2);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events(),
            (std::vector<Event>{{BUTTON_WHEEL_DOWN, 8, 9, 1}, {BUTTON_WHEEL_DOWN, 8, 9, 1}}));
  report(0, 8, 9, -1);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events(), (std::vector<Event>{{BUTTON_WHEEL_UP, 8, 9, 1}}));
}

TEST_F(MouseLoopTest, SixteenEventsWaitAtMost) {
  ASSERT_EQ(mouse_on(), 3);
  // Twenty clicks are 40 events, of which 16 are kept.
  for (int i = 0; i < 20; ++i) keyboard().click(1, 1);
  EXPECT_EQ(wgetch(win_), KEY_MOUSE);
  EXPECT_EQ(take_events().size(), 16U);
}

TEST_F(MouseLoopTest, MouseOffHidesThePointerAndGoesBackToKeys) {
  ASSERT_EQ(mouse_on(), 3);
  // This click is never read: mouse_off drops it, so the key is the next thing wgetch gives and
  // getmouse has nothing.
  keyboard().click(1, 1);
  mouse_off();
  EXPECT_EQ(display_cell(12, 40), 0x0720);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win_), 'a');
  MouseEvent e{};
  EXPECT_EQ(getmouse(&e), ERR);
}

TEST_F(MouseLoopTest, ARefreshUnderThePointerIsNotUndoneWhenItMoves) {
  ASSERT_EQ(mouse_on(), 3);
  // "hello" covers columns 38 to 42, and the pointer stands on column 40. If the blank saved from
  // under it were put back when it moves, the first "l" would be lost.
  mvwaddstr(win_, 12, 38, "hello");
  wrefresh(win_);
  keyboard().mouse({.buttons = 0, .row = 0, .column = 0});
  set_window_flag(win_, 1, WF_NODELAY);
  // The read lets the library follow the pointer to (0, 0). Movement with no button is not an
  // event, so it still gives -1.
  EXPECT_EQ(wgetch(win_), -1);
  EXPECT_EQ(pc::display_text(12, 38, 5), "hello");
}

}  // namespace
}  // namespace wendril::test
