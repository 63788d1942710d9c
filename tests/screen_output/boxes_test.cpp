// Borders: edges and the corners chosen to join them.
#include <string>
#include <vector>

#include "output_fixture.h"

namespace wendril::test {
namespace {

using BoxTest = ScreenTest;

// Holds whole cells, clockwise from the top left. That is the order corners_of fills and the
// tables below write, so a mismatch in attribute fails a comparison just as a wrong character
// does.
struct Corners {
  Cell top_left, top_right, bottom_right, bottom_left;
  friend bool operator==(const Corners&, const Corners&) = default;
};
// GoogleTest finds this through argument-dependent lookup when a comparison fails, so it has to
// stay in the namespace of Corners. Hex keeps attribute and character apart: 70c9 is attribute 70,
// character c9.
void PrintTo(const Corners& c, std::ostream* os) {
  *os << std::hex << "{" << c.top_left << ", " << c.top_right << ", " << c.bottom_right << ", "
      << c.bottom_left << "}";
}

// maxy and maxx are counts, so the last row and column are one less: 4 and 11 in a 5 x 12 window.
// The window needs at least one row and one column.
Corners corners_of(const Window* win) {
  const int b = win->maxy - 1;
  const int r = win->maxx - 1;
  return {win->line[0][0], win->line[0][r], win->line[b][r], win->line[b][0]};
}

// A 5 x 12 window whose cells all hold '.'.
Window* dotted_window() {
  Window* win = newwin(5, 12, 3, 4);
  for (int r = 0; r < win->maxy; ++r) {
    for (int c = 0; c < win->maxx; ++c) win->line[r][c] = '.';
  }
  return win;
}

std::vector<std::string> picture_of(const Window* win) {
  std::vector<std::string> rows;
  for (int r = 0; r < win->maxy; ++r) rows.push_back(row_text(win, r));
  return rows;
}

TEST_F(BoxTest, DoubleLineBoxInReverseVideo) {
  Window* win = dotted_window();
  win->attrs = A_BOLD;  // not ORed into border cells
  EXPECT_EQ(box(win, 0x70BA, 0x70CD), OK);
  // Columns 1 to 10 and rows 1 to 3 leave out the four corners, which are compared separately
  // below.
  for (int c = 1; c < 11; ++c) {
    EXPECT_EQ(win->line[0][c], 0x70CD) << c;
    EXPECT_EQ(win->line[4][c], 0x70CD) << c;
  }
  for (int r = 1; r < 4; ++r) {
    EXPECT_EQ(win->line[r][0], 0x70BA) << r;
    EXPECT_EQ(win->line[r][11], 0x70BA) << r;
    EXPECT_EQ(row_text(win, r, 1, 10), std::string(10, '.')) << r;
  }
  EXPECT_EQ(corners_of(win), (Corners{0x70C9, 0x70BB, 0x70BC, 0x70C8}));
}

TEST_F(BoxTest, CornersJoinTheLinesGiven) {
  struct Case {
    const char* name;
    Cell vert, horiz;
    Corners corners;
  };
  // The two line characters together choose the corners: 0xBA down with 0xC4 across gives 0xD6 at
  // the top left, while 0xB3 down with 0xCD across gives 0xD5. Which argument is which matters, so
  // '-' and '|' exchanged find no match.
  const Case cases[] = {
      {"blanks", 0x20, 0x20, {0x20, 0x20, 0x20, 0x20}},
      {"ASCII", '|', '-', {'+', '+', '+', '+'}},
      {"single", 0xB3, 0xC4, {0xDA, 0xBF, 0xD9, 0xC0}},
      {"double", 0xBA, 0xCD, {0xC9, 0xBB, 0xBC, 0xC8}},
      {"single across, double down", 0xBA, 0xC4, {0xD6, 0xB7, 0xBD, 0xD3}},
      {"double across, single down", 0xB3, 0xCD, {0xD5, 0xB8, 0xBE, 0xD4}},
      {"blocks", 0xDB, 0xDC, {0xDC, 0xDC, 0xDB, 0xDB}},
      {"an unmatched pair gets single corners", '*', '*', {0xDA, 0xBF, 0xD9, 0xC0}},
      {"a pair the wrong way round is unmatched", '-', '|', {0xDA, 0xBF, 0xD9, 0xC0}},
      {"corners take the horizontal's attribute", 0x01B3, 0x70C4, {0x70DA, 0x70BF, 0x70D9, 0x70C0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = dotted_window();
    EXPECT_EQ(box(win, c.vert, c.horiz), OK);
    EXPECT_EQ(corners_of(win), c.corners);
    // The edges keep the cells as given. In the last case the side stays 0x01B3 although all four
    // corners carry attribute 0x70.
    EXPECT_EQ(win->line[0][1], c.horiz);
    EXPECT_EQ(win->line[1][0], c.vert);
  }
}

TEST_F(BoxTest, CornersMayBeGivenInEitherOrder) {
  Window* forward = dotted_window();
  Window* reversed = dotted_window();
  EXPECT_EQ(wbox_region(forward, '|', '-', 1, 2, 4, 6), OK);
  EXPECT_EQ(wbox_region(reversed, '|', '-', 4, 6, 1, 2), OK);
  EXPECT_EQ(picture_of(reversed), picture_of(forward));
  EXPECT_EQ(picture_of(forward),
            (std::vector<std::string>{"............", "..+---+.....", "..|...|.....",
                                      "..|...|.....", "..+---+....."}));
  Window* mixed = dotted_window();
  // Rows are in order here and columns are not, so each axis has to be sorted by itself. Both ends
  // belong to the box: rows 1 to 4, columns 2 to 6.
  EXPECT_EQ(wbox_region(mixed, '|', '-', 1, 6, 4, 2), OK);
  EXPECT_EQ(picture_of(mixed), picture_of(forward));
}

TEST_F(BoxTest, OneRowOrOneColumnGetsALineThatStopsShortOfItsEnd) {
  struct Case {
    const char* name;
    std::int16_t rows, cols;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {"one-row window", 1, 6, {"-----."}},
      {"one-column window", 4, 1, {"|", "|", "|", "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = newwin(c.rows, c.cols, 0, 0);
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.cols; ++col) win->line[r][col] = '.';
    }
    EXPECT_EQ(box(win, '|', '-'), OK);
    EXPECT_EQ(picture_of(win), c.picture);
  }
  Window* win = dotted_window();
  // Columns 9 back to 3 are put in order first, then the line stops one short of the higher end:
  // six dashes in columns 3 to 8, and column 9 keeps its dot.
  EXPECT_EQ(wbox_region(win, '|', '-', 2, 9, 2, 3), OK);
  EXPECT_EQ(row_text(win, 2), "...------...");
}

TEST_F(BoxTest, SingleCellOrOutsideTheWindowIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::int16_t top, left, bottom, right;
  };
  // Rows 0 to 4 and columns 0 to 11 are valid, so each outside case misses by exactly one.
  const Case cases[] = {
      {"single cell", 3, 2, 3, 2},
      {"negative top", -1, 0, 4, 11},
      {"negative left", 0, -1, 4, 11},
      {"bottom past the last row", 0, 0, 5, 11},
      {"right past the last column", 0, 0, 4, 12},
      {"reversed and outside", 5, 0, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = shown_window(5, 12, 3, 4);
    EXPECT_EQ(wbox_region(win, '|', '-', c.top, c.left, c.bottom, c.right), ERR);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(row_text(win, r), std::string(12, ' '));
    EXPECT_EQ(win->flags & (WF_CHANGED | WF_TOUCHED), 0);
  }
}

TEST_F(BoxTest, BoxMarksTheWholeWindowForTheNextRefresh) {
  Window* win = shown_window(5, 12, 3, 4);
  EXPECT_EQ(box(win, 0xB3, 0xC4), OK);
  EXPECT_NE(win->flags & WF_TOUCHED, 0);
  wrefresh(win);
  expect_display_shows(win);
  // Top and bottom rows give 24 cells and the sides of the three inner rows 6, so 30 writes.
  // Marking the whole window touched must not make the refresh write all 60 cells.
  EXPECT_EQ(pc::counters().bios_writes, 2U * 12 + 2U * 3);
}

}  // namespace
}  // namespace wendril::test
