// The bouncing box: its path, the alternation of plain and random runs, and how a run stops.
#include <cstdlib>
#include <utility>

#include "demo_fixture.h"

namespace wendril::test {
namespace {

struct PathCase {
  const char* name;
  std::vector<int> earlier_runs;                     // steps of the runs before this one
  std::vector<std::pair<std::uint16_t, int>> setup;  // then these keys, so many times each
  int steps;
  std::vector<std::pair<int, Place>> expected;  // (step, where the box stands after it)
  bool plain;                                   // every step moves at most one cell
};

const PathCase kPaths[] = {
    // Down and to the right one cell per step until the bottom edge (row 20); the step that meets
    // it only turns round, and so on round the screen. At the right edge the column is blocked
    // while the row is free: the box slides one row along the edge (step 67), and the next step
    // starts from the tracked position (12, 68).
    {"plain_from_the_start",
     {},
     {},
     68,
     {{1, {6, 6}},
      {2, {7, 7}},
      {15, {20, 20}},
      {16, {20, 20}},
      {17, {19, 21}},
      {36, {0, 40}},
      {37, {0, 40}},
      {38, {1, 41}},
      {57, {20, 60}},
      {58, {20, 60}},
      {59, {19, 61}},
      {66, {12, 68}},
      {67, {11, 68}},
      {68, {11, 67}}},
     true},
    // From (5, 65) the right edge comes first: (8, 68), then the slide to (9, 68), then on from
    // the tracked (8, 68) to the left.
    {"column_bounce",
     {},
     {{kRight, 60}},
     6,
     {{1, {6, 66}}, {2, {7, 67}}, {3, {8, 68}}, {4, {9, 68}}, {5, {9, 67}}, {6, {10, 66}}},
     true},
    // In the bottom-right corner both moves fail on the first step: only the row turns. The next
    // step meets the column edge, slides up, and the third goes on up and to the left.
    {"corner",
     {},
     {{kDown, 15}, {kRight, 63}},
     3,
     {{1, {20, 68}}, {2, {19, 68}}, {3, {19, 67}}},
     true},
    // The second run reflects at random. The generator's draws 346, 130, 10982, 1090 and 11656
    // are even: the row step, negated at each edge, doubles to -2, 4, -8, 16 and -32, and the
    // steps too long for the screen are refused and reflected again. 7117 is odd: 32 becomes +1;
    // 17595 odd: -1 stays -1. The column step never meets an edge and stays 1.
    {"random_second_run",
     {0},
     {},
     41,
     {{15, {20, 20}},
      {16, {20, 20}},
      {17, {18, 21}},
      {18, {16, 22}},
      {19, {14, 23}},
      {25, {2, 29}},
      {26, {0, 30}},
      {27, {0, 30}},
      {28, {4, 31}},
      {32, {20, 35}},
      {33, {20, 35}},
      {34, {12, 36}},
      {35, {4, 37}},
      {36, {4, 37}},
      {37, {20, 38}},
      {38, {20, 38}},
      {39, {20, 38}},
      {40, {20, 38}},
      {41, {19, 39}}},
     false},
    // The third run is plain again: at (20, 20), where the second run stopped after its first
    // reflection, the row step only turns round (a random run would double it with the draw 130).
    {"plain_third_run", {0, 16}, {}, 3, {{1, {20, 20}}, {2, {19, 21}}, {3, {18, 22}}}, true},
};

class DemoBouncePath : public DemoTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DemoBouncePath, FollowsTheReflections) {
  const PathCase& c = GetParam();
  host().record_looks = true;
  for (int steps : c.earlier_runs) bounce_for(steps);
  for (const auto& [word, times] : c.setup) press(word, times);
  const std::size_t enter = bounce_for(c.steps);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), enter + 2);

  // While the run goes on the status line says how to stop it; the run makes one key test per
  // step and one more that finds the key, then flushes.
  const std::vector<Look> looks = bounce_looks(enter);
  ASSERT_EQ(looks.size(), static_cast<std::size_t>(c.steps) + 2);
  EXPECT_EQ(looks.front().status.substr(0, 32), "  " + std::string(kBouncing) + "  ");

  const std::vector<std::optional<Place>> path = bounce_path(enter);
  ASSERT_EQ(path.size(), static_cast<std::size_t>(c.steps));
  for (std::size_t i = 0; i < path.size(); ++i) {
    ASSERT_TRUE(path[i].has_value()) << "no whole box after step " << i + 1;
    if (c.plain && i > 0) {
      EXPECT_LE(std::abs(path[i]->row - path[i - 1]->row), 1) << "step " << i + 1;
      EXPECT_LE(std::abs(path[i]->column - path[i - 1]->column), 1) << "step " << i + 1;
    }
  }
  for (const auto& [step, place] : c.expected) {
    EXPECT_EQ(*path[static_cast<std::size_t>(step - 1)], place) << "after step " << step;
  }
  // Back in the main loop the box stands where the last step left it, alone on the background.
  EXPECT_EQ(cell_differences(waits()[enter + 1].picture, main_screen(*path.back(), kWelcome)), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, DemoBouncePath, ::testing::ValuesIn(kPaths), CaseName());

// After a run that ends on a column bounce the box stands one row off its tracked position, and
// the next move starts from the tracked one.
TEST_F(DemoTest, MoveAfterAColumnBounceStartsFromTheTrackedPosition) {
  press(kRight, 60);
  const std::size_t enter = bounce_for(4);  // ends with the slide from (8, 68) to (9, 68)
  press(kLeft);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), enter + 3);
  EXPECT_EQ(find_box(waits()[enter + 1].picture), (Place{9, 68}));
  EXPECT_EQ(cell_differences(waits()[enter + 2].picture, main_screen({8, 67}, kWelcome)), "");
}

// A key pressed during the run stops it after the current step. That key and the keys typed with
// it are thrown away: the letter q, Esc and Alt-X would each end the demo in the main loop.
TEST_F(DemoTest, StoppingKeyAndTypeAheadNeverReachTheMainLoop) {
  const std::size_t enter = bounce_for(10);
  // More than the 15 keys that the BIOS buffer holds: the host keeps the rest until the flush.
  for (int i = 0; i < 5; ++i) script().type({kEsc, kAltX, kLetterX, kLetterQ});
  const std::size_t up = press(kUp);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(script().keys_left(), 0U);
  ASSERT_EQ(waits().size(), up + 2);
  ASSERT_EQ(up, enter + 1);
  EXPECT_EQ(cell_differences(waits()[up].picture, main_screen({15, 15}, kWelcome)), "");
  EXPECT_EQ(cell_differences(waits()[up + 1].picture, main_screen({14, 15}, kWelcome)), "");
}

}  // namespace
}  // namespace wendril::test
