// A box walked over a pattern where the terminal has left and right margins: moved up or down,
// its columns scroll inside a region and margins that stay set for the next move; moved
// sideways, its rows' columns are deleted and inserted at once inside a region round them. Each
// case is a few pictures in a row, checked in libvterm, with the bytes of the last one pinned
// and the controls it must (and must not) hold.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "case_name.h"
#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::Picture;
using terminal::PresenterModes;
using terminal::TerminalFeatures;

constexpr int kBoxRows = 5;
constexpr int kBoxColumns = 12;

// Every row the same pattern (a glyph per column, as the demo draws), a status line on row 0 and
// a box in reverse video at (row, column); the cursor hidden.
Picture box_over_pattern(int row, int column) {
  Picture p = blank_picture();
  p.cursor_start = terminal::kCursorHiddenBit;
  for (int c = 0; c < terminal::kColumns; ++c) {
    put(p, 0, c, 0x0720);
    for (int r = 1; r < terminal::kRows; ++r) put(p, r, c, static_cast<std::uint16_t>(0x0720 + c));
  }
  put_text(p, 0, 2, "a status line", 0x70);
  for (int r = 0; r < kBoxRows; ++r) {
    for (int c = 0; c < kBoxColumns; ++c) {
      put(p, row + r, column + c, static_cast<std::uint16_t>(0x7041 + (r * kBoxColumns + c) % 26));
    }
  }
  return p;
}

struct Place {
  int row;
  int column;
};

struct MarginsCase {
  const char* name;
  std::vector<Place> walk;    // the box's places, one picture each after the first
  std::size_t last_bytes;     // what the last picture costs
  std::string_view must;      // controls the last picture's bytes hold
  std::string_view must_not;  // controls they do not
  bool exact_size = false;    // the presenter is told the terminal is 80 x 25
};

void PrintTo(const MarginsCase& c, std::ostream* os) { *os << c.name; }

const std::array<MarginsCase, 7> kMarginsCases = {{
    // The second move up finds the region and margins the first left set: a line feed on the
    // region's last row at the box's left edge, where the row that came in is then written.
    {"up_twice", {{10, 20}, {9, 20}, {8, 20}}, 18, "\x1b[21G\n", "\x1b[?69h"},
    {"down_twice", {{10, 20}, {11, 20}, {12, 20}}, 19, "\x1b[21G\x1bM", "\x1b[?69h"},
    // Sideways, the columns are deleted for all five rows at once, inside the region the move
    // before set round them, and the entering column written in insert mode: down, then up
    // from the bottom row where the move before left the cursor, then down from the top again.
    {"right_three_times", {{10, 20}, {10, 21}, {10, 22}, {10, 23}}, 27, "\x1b['~", "\x1b[11;15r"},
    {"left_three_times", {{10, 20}, {10, 19}, {10, 18}, {10, 17}}, 27, "\x1b['~", "\x1b[11;15r"},
    // Turned from up to sideways: the margins go (the rows' columns are edited across the whole
    // width) and the region is set round the box's rows.
    {"up_then_right", {{10, 20}, {9, 20}, {9, 21}}, 48, "\x1b[?69l\x1b[10;14r", "\x1b[P"},
    // Along the status line of a terminal known to be 80 columns wide, the run of its row moved
    // right reaches the edge through the line's blank end; it is taken as the other rows' runs,
    // and the five rows' columns edited at once.
    {"right_along_the_status_line",
     {{0, 60}, {0, 61}, {0, 62}, {0, 63}},
     28,
     "\x1b['~",
     "\x1b[P",
     true},
    // The box at the top covers the status line: moved down, the region takes in row 0.
    {"down_from_the_top", {{0, 20}, {1, 20}}, 40, "\x1b[1;25r", "\x1b[T"},
}};

class MarginsWalk : public ::testing::TestWithParam<MarginsCase> {};

TEST_P(MarginsWalk, EveryPictureIsExactAndTheLastCostsItsBytes) {
  const MarginsCase& c = GetParam();
  TerminalFeatures features;
  features.left_right_margins = true;
  features.column_editing = true;
  PresentedTerminal terminal(features);
  if (c.exact_size) terminal.presenter().set_terminal_size(terminal::kRows, terminal::kColumns);
  std::string bytes;
  std::string trace;
  terminal.presenter().set_trace(&trace);
  for (const Place& place : c.walk) {
    const Picture picture = box_over_pattern(place.row, place.column);
    trace.clear();
    bytes = terminal.show(picture);
    ASSERT_EQ(terminal.differences(picture), "") << place.row << "," << place.column << "\n"
                                                 << trace;
  }
  EXPECT_EQ(bytes.size(), c.last_bytes) << trace;
  EXPECT_NE(bytes.find(c.must), std::string::npos);
  EXPECT_EQ(bytes.find(c.must_not), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Moves, MarginsWalk, ::testing::ValuesIn(kMarginsCases),
                         wendril::test::CaseName{});

// A terminal that has no margins is never sent them, nor column editing, however the box moves
// (only the repaint's reset turns margin mode off, as it does everywhere).
TEST(MarginsWalk, NoneWhereTheTerminalHasNone) {
  PresentedTerminal terminal(TerminalFeatures{});
  const std::array<Place, 7> walk = {
      {{10, 20}, {9, 20}, {8, 20}, {8, 21}, {8, 22}, {9, 22}, {9, 21}}};
  for (const Place& place : walk) {
    const Picture picture = box_over_pattern(place.row, place.column);
    const std::string bytes = terminal.show(picture);
    ASSERT_EQ(terminal.differences(picture), "");
    for (const ControlSequence& s : control_sequences(bytes)) {
      EXPECT_FALSE(s.parameters == "?69" && s.final_byte == 'h');
      EXPECT_NE(s.intermediates, "'");
      EXPECT_NE(s.final_byte, 's');
    }
  }
}

// A terminal with margins but no column editing (it does not say it is a VT420) still has the
// box moved sideways exactly, row by row, and is never sent a column inserted or deleted.
TEST(MarginsWalk, SidewaysRowByRowWithoutColumnEditing) {
  TerminalFeatures features;
  features.left_right_margins = true;
  PresentedTerminal terminal(features);
  const std::array<Place, 8> walk = {
      {{10, 20}, {10, 21}, {10, 22}, {10, 23}, {10, 22}, {10, 21}, {0, 21}, {0, 22}}};
  bool deleted = false;
  for (const Place& place : walk) {
    const Picture picture = box_over_pattern(place.row, place.column);
    const std::string bytes = terminal.show(picture);
    ASSERT_EQ(terminal.differences(picture), "") << place.row << "," << place.column;
    for (const ControlSequence& s : control_sequences(bytes)) {
      EXPECT_NE(s.intermediates, "'") << place.row << "," << place.column;
      deleted = deleted || s.final_byte == 'P';
    }
  }
  EXPECT_TRUE(deleted);  // the cells were shifted, not all written again
}

// Margins kept from a move are taken away before anything is painted outside them, and are
// forgotten (and put back by the repaint) once what the terminal shows is unknown.
TEST(MarginsWalk, KeptOnlyWhilePaintingStaysInside) {
  TerminalFeatures features;
  features.left_right_margins = true;
  PresentedTerminal terminal(features);
  terminal.show(box_over_pattern(10, 20));
  terminal.show(box_over_pattern(9, 20));
  ASSERT_TRUE(terminal.presenter().modes().margin_mode);
  EXPECT_EQ(terminal.presenter().modes().margin_left, 20);
  EXPECT_EQ(terminal.presenter().modes().margin_right, 31);

  Picture status = box_over_pattern(9, 20);
  put_text(status, 0, 60, "changed", 0x70);
  const std::string bytes = terminal.show(status);
  ASSERT_EQ(terminal.differences(status), "");
  EXPECT_NE(bytes.find("\x1b[?69l"), std::string::npos);
  EXPECT_FALSE(terminal.presenter().modes().margin_mode);

  terminal.show(box_over_pattern(8, 20));
  ASSERT_TRUE(terminal.presenter().modes().margin_mode);
  terminal.presenter().invalidate();
  EXPECT_EQ(terminal.presenter().modes(), PresenterModes{});
  const Picture again = box_over_pattern(8, 21);
  EXPECT_NE(terminal.show(again).find(terminal::kPresenterModesReset), std::string::npos);
  EXPECT_EQ(terminal.differences(again), "");
}

}  // namespace
}  // namespace wendril::test
