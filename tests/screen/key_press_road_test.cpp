// The demo's box moved up one row, through the exact calls its main loop makes for an Up key:
// wnoutrefresh(save) puts the background back into newscr, mvwin moves the box, and on the next
// pass save_under, touchwin and wrefresh(box) bring both changes to the display in one update that
// writes only the cells where the old and the new picture differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

constexpr Cell kVertical = 0x70BA;    // double vertical line, reverse video
constexpr Cell kHorizontal = 0x70CD;  // double horizontal line
constexpr Cell kTopLeft = 0x70C9;
constexpr Cell kTopRight = 0x70BB;
constexpr Cell kBottomRight = 0x70BC;
constexpr Cell kBottomLeft = 0x70C8;

void put_text(Window* win, int row, int column, const char* text) {
  for (std::size_t i = 0; i < std::strlen(text); ++i) {
    put(win, row, column + static_cast<int>(i),
        static_cast<Cell>(win->attrs | static_cast<unsigned char>(text[i])));
  }
}

class KeyPressRoadTest : public HeadlessTest, public ::testing::WithParamInterface<OutputSetup> {
 protected:
  std::uint8_t mode() const override { return GetParam().mode; }

  // The demo's start-up, with the border drawn straight into the box's cells.
  void SetUp() override {
    HeadlessTest::SetUp();
    initscr();
    vid_select(GetParam().method);

    stdscr->attrs = A_REVERSE;
    put_text(stdscr, 0, 0, "  <Enter> turns bounce on.  Hit F1 for more help.  ");
    stdscr->attrs = A_NORMAL;
    wrefresh(stdscr);

    for (int r = 1; r < LINES; ++r) {
      for (int c = 0; c < COLS; ++c) put(stdscr, r, c, static_cast<Cell>(c + 0x20));
    }
    wnoutrefresh(stdscr);

    box_win = newwin(5, 12, 5, 5);
    box_win->attrs = A_REVERSE;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 12; ++c) put(box_win, r, c, 0x7020);
    }
    put_text(box_win, 1, 1, "Quillmoor");
    put_text(box_win, 2, 2, "Wendril");
    put_text(box_win, 3, 3, "Demo");
    set_window_flag(box_win, 1, WF_LEAVE);
    for (int c = 1; c < 11; ++c) {
      put(box_win, 0, c, kHorizontal);
      put(box_win, 4, c, kHorizontal);
    }
    for (int r = 1; r < 4; ++r) {
      put(box_win, r, 0, kVertical);
      put(box_win, r, 11, kVertical);
    }
    put(box_win, 0, 0, kTopLeft);
    put(box_win, 0, 11, kTopRight);
    put(box_win, 4, 11, kBottomRight);
    put(box_win, 4, 0, kBottomLeft);
    save_win = save_under(box_win, nullptr);
    ASSERT_NE(save_win, nullptr);
  }

  // One pass of the main loop up to its key read.
  void show_box() {
    save_under(box_win, save_win);
    touchwin(box_win);
    wrefresh(box_win);
  }

  std::uint64_t written() const { return cells_written(GetParam().method); }

  // The picture the display must show: stdscr with the box at its place.
  void expect_picture(int box_y, int box_x) const {
    const terminal::Picture shown = pc::snapshot();
    int wrong = 0;
    for (int r = 0; r < LINES; ++r) {
      for (int c = 0; c < COLS; ++c) {
        const bool in_box = r >= box_y && r < box_y + 5 && c >= box_x && c < box_x + 12;
        const Cell expected = in_box ? box_win->line[r - box_y][c - box_x] : stdscr->line[r][c];
        wrong += shown.at(r, c) != displayed(expected) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(shown.cursor_visible()) << "the box has WF_LEAVE";
  }

  Window* box_win = nullptr;
  Window* save_win = nullptr;
};

TEST_P(KeyPressRoadTest, UpArrowMovesTheBoxWritingOnlyTheCellsThatDiffer) {
  // The first pass: the pending background and the box in one update. Rows 1-24 are new, except
  // column 0, whose pattern character is the blank that the display already holds: 24 x 79.
  pc::reset_counters();
  show_box();
  EXPECT_EQ(written(), 24u * 79);
  EXPECT_EQ(pc::counters().clears, 0u);
  expect_picture(5, 5);

  // Up.
  wnoutrefresh(save_win);
  EXPECT_EQ(pending_window, save_win);
  ASSERT_EQ(mvwin(box_win, 4, 5), OK);
  EXPECT_EQ(written(), 24u * 79) << "nothing reaches the display before the next pass";

  // The next pass. newscr's region is rows 4-9, columns 5-16: the save window's rectangle and the
  // box's new one. Of its 72 cells, these differ between the old and the new picture:
  //   row 4  background -> top border                      12
  //   row 5  top border -> "|Quillmoor |"                  12
  //   row 6  "|Quillmoor |" -> "| Wendril  |"               9  (both sides, column 10's blank)
  //   row 7  "| Wendril  |" -> "|  Demo    |"               7  (both sides, columns 1, 9, 10)
  //   row 8  "|  Demo    |" -> bottom border               12
  //   row 9  bottom border -> background                   12
  pc::reset_counters();
  show_box();
  EXPECT_EQ(written(), 64u);
  EXPECT_EQ(pc::counters().clears, 0u);
  EXPECT_EQ(pending_window, nullptr);
  expect_picture(4, 5);
}

INSTANTIATE_TEST_SUITE_P(Methods, KeyPressRoadTest, ::testing::ValuesIn(kOutputSetups),
                         NameOfCase{});

}  // namespace
}  // namespace wendril::test
