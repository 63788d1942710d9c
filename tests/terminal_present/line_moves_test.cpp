// A box moved up or down over rows that are all alike (the demo's screen: one pattern row
// repeated under a status line) is drawn by scrolling the rows round it: the scrolling region is
// widened over the rows scrolling leaves right, so it is the same from frame to frame and stays
// set, and the cursor is left on the row the next move of the same kind scrolls from. Every
// picture is checked in libvterm, on a known 80 x 25 terminal and on a larger one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "demo_picture.h"
#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::kColumns;
using terminal::kRows;
using terminal::Picture;
using terminal::PresenterModes;
using terminal::TerminalFeatures;

// The demo's pattern row: column c shows the character 0x20 + c.
std::string pattern_row() {
  std::string row;
  for (int c = 0; c < kColumns; ++c) row += static_cast<char>(0x20 + c);
  return row;
}

struct Step {
  int rows;                       // the box moved down by this many rows (up for a negative number)
  int columns;                    // and right by this many columns
  bool invalidate_first = false;  // the terminal taken to show something unknown before it
};

struct LineMoveCase {
  const char* name;
  bool footer;  // the last row holds a line of its own, unlike the pattern rows above it
  bool exact_size;
  int box_row;
  std::array<Step, 3> steps;
  // The bytes of the last step, where they are the point ("" where they are not pinned).
  std::string_view last_bytes;
  // Scrolling regions set in the steps after the first.
  int regions_set_later;
  PresenterModes modes_at_end;
};

void PrintTo(const LineMoveCase& c, std::ostream* os) { *os << c.name; }

// "P" in `last_bytes` stands for the 80 glyphs of a pattern row.
std::string expanded(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    if (ch == 'P') {
      out += pattern_row();
    } else {
      out += ch;
    }
  }
  return out;
}

constexpr PresenterModes kRegion1To24{false, 1, 24};

const std::array<LineMoveCase, 7> kCases = {{
    // Moved up again: a line feed on the region's last row, where the frame before left the
    // cursor, and the pattern row brought in there.
    {"up_twice", false, true, 10, {{{-1, 0}, {-1, 0}, {-1, 0}}}, "\r\nP", 0, kRegion1To24},
    // Moved down again: a reverse index on the region's first row.
    {"down_twice", false, true, 10, {{{1, 0}, {1, 0}, {1, 0}}}, "\r\x1bMP", 0, kRegion1To24},
    // Sideways moves inside the region leave it set for the next move up or down.
    {"up_right_down", false, true, 10, {{{-1, 0}, {0, 1}, {1, 0}}}, "", 0, kRegion1To24},
    // A row of its own at the bottom: the region stops above it.
    {"footer_down", true, true, 10, {{{1, 0}, {1, 0}, {1, 0}}}, "\r\x1bMP", 0, {false, 1, 23}},
    {"footer_up", true, true, 10, {{{1, 0}, {1, 0}, {-1, 0}}}, "", 0, {false, 1, 23}},
    // Forgotten with the rest of what the terminal shows: the repaint puts the region back
    // (one reset), and the next move sets it again.
    {"invalidated", false, true, 10, {{{-1, 0}, {-1, 0, true}, {-1, 0}}}, "", 2, kRegion1To24},
    // On a terminal that may be larger, the rows come in in the default colours and the
    // pattern's pen is set again for them; nothing beside or below the picture is touched.
    {"any_size", false, false, 10, {{{-1, 0}, {1, 0}, {1, 0}}}, "", 0, kRegion1To24},
}};

Picture scene(const LineMoveCase& c, int box_row, int box_column) {
  Picture p = demo::main_picture(box_row, box_column, demo::kWelcome);
  if (c.footer) put_text(p, kRows - 1, 0, "  a footer of its own  ", 0x1F);
  return p;
}

class LineMoves : public ::testing::TestWithParam<LineMoveCase> {};

TEST_P(LineMoves, ScrollTheRowsRoundTheBoxInARegionKeptSet) {
  const LineMoveCase& c = GetParam();
  const std::vector<Size> sizes =
      c.exact_size ? std::vector<Size>{{25, 80}} : std::vector<Size>{{25, 80}, {30, 100}};
  PresentedTerminal terminal(TerminalFeatures{}, sizes);
  if (c.exact_size) terminal.presenter().set_terminal_size(kRows, kColumns);
  int row = c.box_row;
  int column = 20;
  terminal.show(scene(c, row, column));
  int regions_set_later = 0;
  std::string bytes;
  for (std::size_t k = 0; k < c.steps.size(); ++k) {
    const Step& step = c.steps[k];
    if (step.invalidate_first) terminal.presenter().invalidate();
    row += step.rows;
    column += step.columns;
    const Picture picture = scene(c, row, column);
    std::string trace;
    terminal.presenter().set_trace(&trace);
    bytes = terminal.show(picture);
    terminal.presenter().set_trace(nullptr);
    ASSERT_EQ(terminal.differences(picture), "") << "step " << k;
    if (!c.exact_size) {
      ASSERT_EQ(outside_differences(terminal.screen(1)), "") << "step " << k;
    }
    if (step.rows != 0 && !step.invalidate_first) {
      // The rows moved are those of the region, and the plan that moves them is the one sent.
      const std::string moved = "plan with the shifts, rows " +
                                std::to_string(c.modes_at_end.region_top) + "-" +
                                std::to_string(c.modes_at_end.region_bottom) + " moved";
      EXPECT_NE(trace.find(moved), std::string::npos) << "step " << k << "\n" << trace;
      EXPECT_NE(trace.find("bytes with the shifts, more without"), std::string::npos)
          << "step " << k << "\n"
          << trace;
      EXPECT_EQ(count_csi(bytes, 'L') + count_csi(bytes, 'M'), 0)
          << "step " << k << ": scrolled by line feed and reverse index, no lines inserted";
    }
    if (k > 0) regions_set_later += count_csi(bytes, 'r');
  }
  if (!c.last_bytes.empty()) {
    EXPECT_EQ(bytes, expanded(c.last_bytes));
  }
  EXPECT_EQ(regions_set_later, c.regions_set_later);
  EXPECT_EQ(terminal.presenter().modes(), c.modes_at_end);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineMoves, ::testing::ValuesIn(kCases), CaseName{});

// The box first moved off the status line is painted, which leaves the pen drawing the pattern
// in reverse video over the status line's colours. Scrolled with that pen, the row brought in is
// erased in it (xterm keeps only the colours, libvterm the reverse too): on a known 80-column
// terminal that erases in the pen's colours it is drawn whole anyway, so the pen is kept rather
// than reset and set again.
TEST(LineMovesPen, APenWithAttributesIsKeptWhereTheRowBroughtInIsDrawnWhole) {
  PresentedTerminal terminal(TerminalFeatures{});
  terminal.presenter().set_terminal_size(kRows, kColumns);
  terminal.show(demo::main_picture(0, 20, demo::kWelcome));
  for (int row = 1; row <= 3; ++row) {
    const Picture picture = demo::main_picture(row, 20, demo::kWelcome);
    const std::string bytes = terminal.show(picture);
    ASSERT_EQ(terminal.differences(picture), "") << "row " << row;
    if (row == 1) continue;
    const std::vector<std::string> pens = sgr_parameters(bytes);
    EXPECT_EQ(std::count(pens.begin(), pens.end(), ""), 0) << "row " << row << ": no pen reset";
    EXPECT_LE(bytes.size(), row == 2 ? 95U : 83U) << "row " << row;
  }
}

}  // namespace
}  // namespace wendril::test
