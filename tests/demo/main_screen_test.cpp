// The main screen: the start-up picture, the keys that move the box and those that end the demo,
// and the minimal update of a move.
#include <algorithm>
#include <set>
#include <utility>

#include "demo_fixture.h"

namespace wendril::test {
namespace {

class DemoStartUp : public DemoTest, public ::testing::WithParamInterface<std::uint8_t> {};

// The direct output goes into the memory of whichever adapter is fitted.
TEST_P(DemoStartUp, ShowsStatusLinePatternAndBoxWithTheCursorHidden) {
  power_on(GetParam());
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 1U);
  const Picture& start = waits()[0].picture;

  EXPECT_EQ(cell_differences(start, main_screen({5, 5}, kWelcome)), "");
  EXPECT_FALSE(start.cursor_visible());

  // The same picture, spelled out where it matters.
  struct Spot {
    int row, column;
    std::uint16_t cell;
  };
  constexpr Spot kSpots[] = {
      // "  <Enter> ... help.  " in reverse video, then blanks
      {0, 0, 0x7020},
      {0, 1, 0x7020},
      {0, 2, 0x703C},
      {0, 48, 0x702E},
      {0, 49, 0x7020},
      {0, 50, 0x7020},
      {0, 51, 0x0720},
      {0, 79, 0x0720},
      // the pattern, also right round the box
      {1, 0, 0x0720},
      {1, 1, 0x0721},
      {1, 79, 0x076F},
      {24, 0, 0x0720},
      {24, 79, 0x076F},
      {4, 5, 0x0725},
      {10, 16, 0x0730},
      {7, 17, 0x0731},
      {7, 4, 0x0724},
      // the box: corners, edges, titles and the blanks between
      {5, 5, 0x70C9},
      {5, 6, 0x70CD},
      {5, 16, 0x70BB},
      {9, 5, 0x70C8},
      {9, 16, 0x70BC},
      {9, 10, 0x70CD},
      {6, 5, 0x70BA},
      {8, 16, 0x70BA},
      {6, 6, 0x7051},
      {6, 14, 0x7072},
      {6, 15, 0x7020},
      {7, 7, 0x7057},
      {7, 13, 0x706C},
      {8, 8, 0x7044},
      {8, 11, 0x706F},
      {8, 12, 0x7020},
  };
  for (const Spot& s : kSpots) {
    EXPECT_EQ(start.at(s.row, s.column), s.cell) << "at (" << s.row << ", " << s.column << ")";
  }
  EXPECT_EQ(text_at(start, 0, 2, 47), kWelcome);
  EXPECT_EQ(text_at(start, 6, 6, 9), "Quillmoor");
  EXPECT_EQ(text_at(start, 7, 7, 7), "Wendril");
  EXPECT_EQ(text_at(start, 8, 8, 4), "Demo");
}

INSTANTIATE_TEST_SUITE_P(Displays, DemoStartUp, ::testing::Values(3, 7),
                         [](const ::testing::TestParamInfo<std::uint8_t>& mode) {
                           return std::string(mode.param == 7 ? "monochrome" : "colour");
                         });

struct EndingKey {
  const char* name;
  std::uint16_t word;
};

class DemoEndingKey : public DemoTest, public ::testing::WithParamInterface<EndingKey> {};

// endwin neither clears nor refreshes: the last picture stays, with the cursor shown on the last
// row at column 1.
TEST_P(DemoEndingKey, EndsWithStatusZeroLeavingThePictureAndTheCursorOnTheLastRow) {
  press(kDown);
  press(GetParam().word);
  press(kUp);  // never read
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(script().keys_left(), 1U);
  ASSERT_EQ(waits().size(), 2U);
  const Picture after = pc::snapshot();
  EXPECT_EQ(cell_differences(after, main_screen({6, 5}, kWelcome)), "");
  EXPECT_TRUE(after.cursor_visible());
  EXPECT_EQ(after.cursor_row, 24);
  EXPECT_EQ(after.cursor_column, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DemoEndingKey,
    ::testing::Values(EndingKey{"escape", kEsc}, EndingKey{"letter", 0x1E61},
                      // Alt-X needs WF_META, which stdscr lacks: wgetch gives 0.
                      EndingKey{"alt_x", kAltX},
                      // Home and F3 are translated, but the demo does nothing with them.
                      EndingKey{"home", 0x4700}, EndingKey{"f3", 0x3D00},
                      // Ctrl-2, the NUL key: wgetch gives 0.
                      EndingKey{"ctrl_2", 0x0300}),
    CaseName());

struct BoxMoveCase {
  const char* name;
  std::uint16_t word;
  int dy, dx;
  int presses;
};

class DemoBoxMove : public DemoTest, public ::testing::WithParamInterface<BoxMoveCase> {};

// Each press moves the box one cell, until mvwin refuses a place off the screen: row 0 and
// column 0, and the last row and column (the box's top-left corner at row 20, column 68).
TEST_P(DemoBoxMove, MovesOneCellPerPressAndStopsAtTheEdge) {
  const BoxMoveCase& c = GetParam();
  press(c.word, c.presses);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), static_cast<std::size_t>(c.presses) + 1);
  for (int k = 0; k <= c.presses; ++k) {
    const Place expected{std::clamp(5 + k * c.dy, 0, 20), std::clamp(5 + k * c.dx, 0, 68)};
    const Picture& frame = waits()[static_cast<std::size_t>(k)].picture;
    // Where the box covers the status line, its cells are the box's.
    EXPECT_EQ(cell_differences(frame, main_screen(expected, kWelcome)), "") << "after " << k;
    EXPECT_FALSE(frame.cursor_visible());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, DemoBoxMove,
                         ::testing::Values(BoxMoveCase{"up_to_row_0", kUp, -1, 0, 6},
                                           BoxMoveCase{"down_to_row_20", kDown, 1, 0, 16},
                                           BoxMoveCase{"left_to_column_0", kLeft, 0, -1, 6},
                                           BoxMoveCase{"right_to_column_68", kRight, 0, 1, 64}),
                         CaseName());

// The box covering row 0 hides part of the status line; when it moves away the background captured
// from newscr puts the message back.
TEST_F(DemoTest, StatusLineComesBackWhenTheBoxLeavesRowZero) {
  press(kUp, 5);
  press(kRight, 3);
  press(kDown);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 10U);
  EXPECT_EQ(cell_differences(waits()[8].picture, main_screen({0, 8}, kWelcome)), "");
  EXPECT_EQ(cell_differences(waits()[9].picture, main_screen({1, 8}, kWelcome)), "");
}

struct MoveMethod {
  const char* name;
  bool bios;  // F2 first
};

class DemoOneMove : public DemoTest, public ::testing::WithParamInterface<MoveMethod> {};

// Moving the box down one row from (5, 5) updates rows 5-10, columns 5-16: 72 cells, of which 8
// hold the same cell in both pictures (the side borders and blanks that the shift leaves in
// place: row 7 at columns 5, 15, 16 and row 8 at 5, 6, 14, 15, 16). The other 64 are written,
// each once, with its new cell, and nothing else is.
TEST_P(DemoOneMove, WritesOnlyTheCellsThatDiffer) {
  if (GetParam().bios) press(kF2);
  const std::size_t down = press(kDown);
  press(kEsc);
  log_stores();
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), down + 2);

  const Picture expected = main_screen({6, 5}, GetParam().bios ? kBiosMessage : kWelcome);
  const pc::StoreEvent::Kind kind =
      GetParam().bios ? pc::StoreEvent::Kind::kBiosWrite : pc::StoreEvent::Kind::kStore;
  const std::set<std::pair<int, int>> unchanged = {{7, 5}, {7, 15}, {7, 16}, {8, 5},
                                                   {8, 6}, {8, 14}, {8, 15}, {8, 16}};
  std::set<std::pair<int, int>> written;
  for (std::size_t i = waits()[down].stores; i < waits()[down + 1].stores; ++i) {
    const pc::StoreEvent& e = stores()[i];
    const std::pair<int, int> at{e.row(), e.column()};
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.count, 1);
    EXPECT_TRUE(written.insert(at).second) << "written twice: " << at.first << ", " << at.second;
    EXPECT_EQ(e.cell, expected.at(at.first, at.second));
    EXPECT_FALSE(unchanged.contains(at)) << at.first << ", " << at.second;
    EXPECT_TRUE(at.first >= 5 && at.first <= 10 && at.second >= 5 && at.second <= 16);
  }
  EXPECT_EQ(written.size(), 64U);
  EXPECT_EQ(cell_differences(waits()[down + 1].picture, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Methods, DemoOneMove,
                         ::testing::Values(MoveMethod{"direct", false}, MoveMethod{"bios", true}),
                         CaseName());

}  // namespace
}  // namespace wendril::test
