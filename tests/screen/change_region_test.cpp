// The change region stays inside its window whatever touch_region is given: rectangles partly or
// wholly outside, corners in reverse order, the 16-bit extremes. The refresh engine reads and
// writes every cell of the region, so a region outside the window stores outside the images.
#include <gtest/gtest.h>

#include <cstdint>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

constexpr std::int16_t kMin = INT16_MIN;
constexpr std::int16_t kMax = INT16_MAX;

struct Region {
  int top, left, bottom, right;
  friend bool operator==(const Region&, const Region&) = default;
};

std::ostream& operator<<(std::ostream& out, const Region& r) {
  return out << "(" << r.top << ", " << r.left << ")-(" << r.bottom << ", " << r.right << ")";
}

Region region_of(const Window* win) { return {win->firsty, win->firstx, win->lasty, win->lastx}; }

struct TouchCase {
  const char* name;
  std::int16_t y0, x0, y1, x1;
  bool marks;     // whether anything of the rectangle is inside the 5 x 10 window
  Region region;  // the region afterwards, when it marks
};

constexpr TouchCase kTouchCases[] = {
    {"inside", 1, 2, 3, 4, true, {1, 2, 3, 4}},
    {"the_whole_window", 0, 0, 4, 9, true, {0, 0, 4, 9}},
    {"one_cell", 4, 9, 4, 9, true, {4, 9, 4, 9}},
    {"over_every_edge", -2, -3, 50, 90, true, {0, 0, 4, 9}},
    {"over_the_top_left", -1, -1, 1, 1, true, {0, 0, 1, 1}},
    {"over_the_bottom_right", 3, 8, 5, 10, true, {3, 8, 4, 9}},
    {"reversed_corners", 3, 4, 1, 2, true, {1, 2, 3, 4}},
    {"reversed_rows_only", 3, 2, 1, 4, true, {1, 2, 3, 4}},
    {"reversed_and_over_the_edges", 60, 70, -5, -6, true, {0, 0, 4, 9}},
    {"the_16_bit_extremes", kMin, kMin, kMax, kMax, true, {0, 0, 4, 9}},
    {"the_16_bit_extremes_reversed", kMax, kMax, kMin, kMin, true, {0, 0, 4, 9}},
    {"above", -5, 0, -1, 9, false, {}},
    {"left", 0, -5, 4, -1, false, {}},
    {"below", 5, 0, 9, 9, false, {}},
    {"right", 0, 10, 4, 20, false, {}},
    {"far_below_and_right", kMax, kMax, kMax, kMax, false, {}},
    {"far_above_and_left", kMin, kMin, kMin, kMin, false, {}},
    {"rows_inside_columns_outside", 1, 12, 3, kMax, false, {}},
};

// A 5 x 10 window at (3, 4), shown, so that it starts without changes.
class ClippedTouchTest : public HeadlessTest, public ::testing::WithParamInterface<TouchCase> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
    vid_select(-1);
    wrefresh(stdscr);
    win_ = newwin(5, 10, 3, 4);
    ASSERT_NE(win_, nullptr);
    wrefresh(win_);
    pc::reset_counters();
  }
  Window* win_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Rectangles, ClippedTouchTest, ::testing::ValuesIn(kTouchCases),
                         NameOfCase{});

TEST_P(ClippedTouchTest, OnAnUnchangedWindowMarksOnlyWhatIsInside) {
  const TouchCase& c = GetParam();
  const Region before = region_of(win_);
  touch_region(win_, c.y0, c.x0, c.y1, c.x1);
  EXPECT_EQ((win_->flags & WF_CHANGED) != 0, c.marks);
  EXPECT_EQ(region_of(win_), c.marks ? c.region : before);
  // The refresh reads the region: every cell in it compared, none outside the window.
  for (int r = 0; r < win_->maxy; ++r) {
    for (int col = 0; col < win_->maxx; ++col) win_->line[r][col] = 0x1E2A;
  }
  EXPECT_EQ(wrefresh(win_), OK);
  const auto cells = static_cast<std::uint64_t>(
      c.marks ? (c.region.bottom - c.region.top + 1) * (c.region.right - c.region.left + 1) : 0);
  EXPECT_EQ(pc::counters().cells_stored, cells);
}

TEST_P(ClippedTouchTest, OnAChangedWindowGrowsTheRegionByWhatIsInside) {
  const TouchCase& c = GetParam();
  touch_region(win_, 2, 5, 2, 5);
  touch_region(win_, c.y0, c.x0, c.y1, c.x1);
  const Region expected = c.marks
                              ? Region{std::min(2, c.region.top), std::min(5, c.region.left),
                                       std::max(2, c.region.bottom), std::max(5, c.region.right)}
                              : Region{2, 5, 2, 5};
  EXPECT_EQ(region_of(win_), expected);
}

TEST_P(ClippedTouchTest, CopyToNewscrCopiesOnlyWhatIsInside) {
  const TouchCase& c = GetParam();
  for (int r = 0; r < win_->maxy; ++r) {
    for (int col = 0; col < win_->maxx; ++col) win_->line[r][col] = 0x1E2A;
  }
  const std::uint16_t stdscr_flags = stdscr->flags;
  copy_to_newscr(win_, c.y0, c.x0, c.y1, c.x1);
  int copied = 0;
  int outside = 0;
  for (int r = 0; r < 25; ++r) {
    for (int col = 0; col < 80; ++col) {
      if (newscr->line[r][col] != 0x1E2A) continue;
      const bool in_window = r >= 3 && r < 8 && col >= 4 && col < 14;
      (in_window ? copied : outside) += 1;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(
      copied,
      c.marks ? (c.region.bottom - c.region.top + 1) * (c.region.right - c.region.left + 1) : 0);
  EXPECT_EQ(stdscr->flags, stdscr_flags);
}

// What an independent check of the installed library found: touching over every edge and then
// refreshing wrote outside the window's rows and crashed.
TEST_F(ClippedTouchTest, TheRefreshAfterATouchOverEveryEdgeShowsTheWindow) {
  mvwaddstr(win_, 4, 0, "last row");
  touch_region(win_, -2, -3, 50, 90);
  EXPECT_EQ(wrefresh(win_), OK);
  EXPECT_EQ(display_cell(7, 4) & 0xFF, 'l');
}

TEST_F(ClippedTouchTest, CurscrKeepsItsWholeRegion) {
  touch_region(curscr, 2, 2, 3, 3);
  EXPECT_EQ(region_of(curscr), (Region{0, 0, 24, 79}));
}

// alloc_window takes what newwin refuses just as newwin does, and decides the bits that describe
// the window itself.
struct AllocCase {
  const char* name;
  std::int16_t lines, cols, begy, begx;
  std::uint16_t flags;
  bool made;
  std::uint16_t flags_made;  // besides WF_CHANGED and WF_TOUCHED
};

constexpr AllocCase kAllocCases[] = {
    {"fits", 5, 10, 3, 4, WF_SCROLL, true, WF_SCROLL},
    {"negative_origin", 5, 10, -1, 4, 0, false, 0},
    {"past_the_bottom", 5, 10, 21, 4, 0, false, 0},
    {"past_the_right", 5, 10, 3, 71, 0, false, 0},
    {"zero_size", 0, 10, 3, 4, 0, false, 0},
    {"origin_wrapping_16_bits", 2, 2, kMax, 0, 0, false, 0},
    {"fullscreen_claimed_by_a_small_window", 5, 10, 0, 0, WF_FULLSCREEN, true, 0},
    {"fullscreen_of_the_screen_size", 25, 80, 0, 0, WF_FULLSCREEN, true, WF_FULLSCREEN},
    {"change_bits_given", 5, 10, 3, 4, WF_CHANGED | WF_TOUCHED | WF_LEAVE, true, WF_LEAVE},
};

class AllocWindowTest : public HeadlessTest, public ::testing::WithParamInterface<AllocCase> {};

INSTANTIATE_TEST_SUITE_P(Windows, AllocWindowTest, ::testing::ValuesIn(kAllocCases), NameOfCase{});

TEST_P(AllocWindowTest, RefusesWhatNewwinRefusesAndKeepsTheFlagsTrue) {
  const AllocCase& c = GetParam();
  Window* win = alloc_window(c.lines, c.cols, c.begy, c.begx, c.flags);
  ASSERT_EQ(win != nullptr, c.made);
  if (win == nullptr) return;
  EXPECT_EQ(win->flags, c.flags_made | WF_CHANGED | WF_TOUCHED);
  EXPECT_EQ(region_of(win), (Region{0, 0, c.lines - 1, c.cols - 1}));
  EXPECT_EQ(delwin(win), OK);
}

TEST_F(ClippedTouchTest, SetWindowFlagLeavesFullscreenAsTheSizeSays) {
  set_window_flag(win_, 1, WF_FULLSCREEN | WF_SCROLL);
  EXPECT_EQ(win_->flags & (WF_FULLSCREEN | WF_SCROLL), WF_SCROLL);
  set_window_flag(stdscr, 0, WF_FULLSCREEN);
  EXPECT_NE(stdscr->flags & WF_FULLSCREEN, 0);
  // A narrow window therefore never takes the display's clear request.
  EXPECT_EQ(wclear(win_), ERR);
}

}  // namespace
}  // namespace wendril::test
