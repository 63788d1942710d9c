// The adapter's mouse operations over int 33h, in cells, and the pointer kept out of the way of
// the adapter's own writes, which the driver would otherwise undo when the pointer moves on.
#include <gtest/gtest.h>

#include <cstdint>

#include "adapter_fixture.h"

namespace wendril::test {
namespace {

constexpr std::uint16_t kDefaultPointer(std::uint16_t cell) {
  return static_cast<std::uint16_t>((cell & 0x77FF) ^ 0x7700);
}

std::uint16_t cell(int row, int column) { return pc::snapshot().at(row, column); }

class MouseAdapterTest : public AdapterTest {
 protected:
  void report(std::uint8_t buttons, int row, int column, int wheel = 0) {
    keyboard().mouse({.buttons = buttons, .row = row, .column = column, .wheel = wheel});
  }
};

TEST_F(MouseAdapterTest, ResetGivesTheButtonsAndThePointerStartsHiddenInTheMiddle) {
  EXPECT_EQ(mou_reset(), 3);
  EXPECT_EQ(mou_level, -1);
  const MouseState state = mou_state();
  EXPECT_EQ(state.row, 12);
  EXPECT_EQ(state.column, 40);
  EXPECT_EQ(state.buttons, 0);
  mou_show();
  EXPECT_EQ(mou_level, 0);
  EXPECT_EQ(cell(12, 40), kDefaultPointer(0x0720));
  mou_hide();
  mou_hide();
  mou_show();
  EXPECT_EQ(cell(12, 40), 0x0720) << "two hides want two shows";
  EXPECT_EQ(mou_level, -1);
}

TEST_F(MouseAdapterTest, StateAndButtonDataAreInCells) {
  ASSERT_EQ(mou_reset(), 3);
  report(0x01, 3, 7);
  report(0x03, 3, 7);
  report(0x02, 9, 70, 2);
  const MouseState state = mou_state();
  EXPECT_EQ(state.buttons, 0x02);
  EXPECT_EQ(state.row, 9);
  EXPECT_EQ(state.column, 70);
  EXPECT_EQ(state.wheel, 2) << "the wheel extension was asked for by the reset";
  EXPECT_EQ(mou_state().wheel, 0);

  const MouseButtonData left_down = mou_presses(0);
  EXPECT_EQ(left_down.buttons, 0x02);
  EXPECT_EQ(left_down.count, 1);
  EXPECT_EQ(left_down.row, 3);
  EXPECT_EQ(left_down.column, 7);
  const MouseButtonData left_up = mou_releases(0);
  EXPECT_EQ(left_up.count, 1);
  EXPECT_EQ(left_up.row, 9);
  EXPECT_EQ(left_up.column, 70);
  EXPECT_EQ(mou_presses(1).count, 1);
  EXPECT_EQ(mou_presses(0).count, 0) << "the count starts again";
}

TEST_F(MouseAdapterTest, WheelStepsUpAreNegative) {
  ASSERT_EQ(mou_reset(), 3);
  report(0, 0, 0, -3);
  EXPECT_EQ(mou_state().wheel, -3);
}

struct WriteCase {
  const char* name;
  std::int16_t method;  // vid_select
};

const WriteCase kWriteCases[] = {{"bios", 0}, {"direct", -1}};

class PointerAsideTest : public MouseAdapterTest,
                         public ::testing::WithParamInterface<WriteCase> {};

// The driver puts back what the pointer covered when it moves: a cell written under it must be
// what it covers from then on, by every way the adapter writes.
TEST_P(PointerAsideTest, AWriteUnderThePointerStaysWhenThePointerMoves) {
  vid_select(GetParam().method);
  ASSERT_EQ(mou_reset(), 3);
  mou_show();
  vid_put_cell(0x1E41, 12, 40);
  EXPECT_EQ(cell(12, 40), kDefaultPointer(0x1E41)) << "the pointer over the new cell";
  vid_scroll_up(0x2F00, 12, 40, 13, 41);  // row 13's blank cells move up under the pointer
  EXPECT_EQ(cell(12, 40), kDefaultPointer(0x0720));
  vid_put_cell(0x1E42, 12, 40);
  report(0, 0, 0);
  (void)mou_state();
  EXPECT_EQ(cell(12, 40), 0x1E42);
  EXPECT_EQ(cell(13, 40), 0x2F20);
  EXPECT_EQ(cell(0, 0), kDefaultPointer(0x0720));
  vid_clear(0x1700, 25, 80);
  mou_hide();
  EXPECT_EQ(cell(0, 0), 0x1720) << "the blank stays when the pointer goes";
  EXPECT_EQ(mou_level, -1);
}

// A run of cells over the pointer, as the refresh engine writes a row's changes.
TEST_P(PointerAsideTest, ARunWrittenOverThePointerStaysWhenThePointerMoves) {
  vid_select(GetParam().method);
  ASSERT_EQ(mou_reset(), 3);
  mou_show();
  const std::uint16_t run[] = {0x1E41, 0x1E42, 0x1E43};
  vid_put_cells(run, 3, 12, 39);
  EXPECT_EQ(cell(12, 40), kDefaultPointer(0x1E42)) << "the pointer over the new cell";
  report(0, 0, 0);
  (void)mou_state();
  EXPECT_EQ(cell(12, 39), 0x1E41);
  EXPECT_EQ(cell(12, 40), 0x1E42);
  EXPECT_EQ(cell(12, 41), 0x1E43);
  mou_hide();
  EXPECT_EQ(mou_level, -1);
}

INSTANTIATE_TEST_SUITE_P(Methods, PointerAsideTest, ::testing::ValuesIn(kWriteCases), CaseName());

TEST_F(MouseAdapterTest, WritesWithThePointerHiddenCallNoDriver) {
  ASSERT_EQ(mou_reset(), 3);
  std::uint64_t queries = keyboard().queries();
  vid_put_cell(0x1E41, 12, 40);
  EXPECT_EQ(keyboard().queries(), queries);
  EXPECT_EQ(cell(12, 40), 0x1E41);
}

TEST_F(MouseAdapterTest, IdleWaitsForTheMouseOrAKey) {
  ASSERT_EQ(mou_reset(), 3);
  keyboard().on_wait([](pc::HeadlessHost& host) { host.click(4, 5); });
  kbd_idle();
  EXPECT_EQ(keyboard().waits(), 1U);
  EXPECT_EQ(mou_presses(0).count, 1);
  keyboard().on_wait([](pc::HeadlessHost& host) { host.type(0x1E61); });
  kbd_idle();
  EXPECT_EQ(kbd_ready(), 0x1E61);
}

}  // namespace
}  // namespace wendril::test
