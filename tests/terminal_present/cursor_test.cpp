// The cursor: shown only while the BIOS shape shows it, at its place, in its shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::kCursorHiddenBit;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::Picture;
using terminal::TerminalFeatures;

Picture with_cursor(int row, int column, std::uint8_t start = 6, std::uint8_t end = 7) {
  Picture p = blank_picture();
  put_text(p, 0, 0, "some text to write over", 0x1F);
  p.cursor_row = static_cast<std::uint8_t>(row);
  p.cursor_column = static_cast<std::uint8_t>(column);
  p.cursor_start = start;
  p.cursor_end = end;
  return p;
}

// Terminals 80 and 100 columns wide: after the last column is written the cursor stands in
// different places, and must end where the picture puts it on both.
class Cursor : public ::testing::Test {
 protected:
  PresentedTerminal terminal_{TerminalFeatures{}, {{25, 80}, {30, 100}}};
};

TEST_F(Cursor, ShowsAtItsPlace) {
  for (const auto& [row, column] :
       std::array<std::pair<int, int>, 5>{{{0, 0}, {24, 79}, {12, 40}, {0, 79}, {24, 0}}}) {
    const Picture p = with_cursor(row, column);
    terminal_.show(p);
    EXPECT_EQ(terminal_.differences(p), "") << row << "," << column;
    EXPECT_TRUE(terminal_.screen().cursor_visible());
  }
}

TEST_F(Cursor, EndsAtItsPlaceAfterTheLastColumnWasWritten) {
  Picture p = with_cursor(3, 78);
  terminal_.show(p);
  for (int k = 0; k < 4; ++k) {
    put(p, 3, 79, static_cast<std::uint16_t>(0x0741 + k));
    put(p, 4 + k, 79, static_cast<std::uint16_t>(0x1742 + k));
    p.cursor_column = static_cast<std::uint8_t>(k % 2 == 0 ? 78 : 1);
    p.cursor_row = static_cast<std::uint8_t>(3 + k);
    terminal_.show(p);
    EXPECT_EQ(terminal_.differences(p), "") << "step " << k;
  }
}

TEST_F(Cursor, HiddenByTheShapeBitAndShownAgain) {
  Picture p = with_cursor(5, 5);
  terminal_.show(p);
  p.cursor_start |= kCursorHiddenBit;
  const std::string hide = terminal_.show(p);
  EXPECT_FALSE(terminal_.screen().cursor_visible());
  // Hiding is one sequence, and the cursor is not moved for it.
  ASSERT_EQ(control_sequences(hide).size(), 1U);
  EXPECT_EQ(count_csi(hide, 'l', "?25"), 1);
  p.cursor_row = 9;
  EXPECT_EQ(terminal_.show(p), "") << "a hidden cursor's place does not matter";
  p.cursor_start &= static_cast<std::uint8_t>(~kCursorHiddenBit);
  terminal_.show(p);
  EXPECT_EQ(terminal_.differences(p), "");
  EXPECT_TRUE(terminal_.screen().cursor_visible());
}

TEST_F(Cursor, UnchangedCursorSendsNothing) {
  const Picture p = with_cursor(10, 10);
  terminal_.show(p);
  EXPECT_EQ(terminal_.show(p), "");
  Picture q = p;
  put(q, 20, 20, 0x0741);
  const std::string out = terminal_.show(q);
  EXPECT_EQ(count_csi(out, 'h', "?25") + count_csi(out, 'l', "?25"), 0)
      << "the cursor stays shown while cells change";
  EXPECT_EQ(terminal_.differences(q), "");
}

// Typing at a visible cursor: each key writes its glyph where the cursor stands and the cursor
// moves on. A space typed onto a blank cell changes no cell: the cursor is taken on by writing
// the space again, one byte, where a move costs three.
TEST_F(Cursor, TypingCostsAByteAKeyBlankCellsToo) {
  Picture p = with_cursor(6, 10);
  terminal_.show(p);
  const std::string typed = "ab  c d";
  for (std::size_t k = 0; k < typed.size(); ++k) {
    const int column = 10 + static_cast<int>(k);
    put(p, 6, column, static_cast<std::uint16_t>(0x0700 | static_cast<unsigned char>(typed[k])));
    p.cursor_column = static_cast<std::uint8_t>(column + 1);
    EXPECT_EQ(terminal_.show(p), std::string(1, typed[k])) << "key " << k;
    EXPECT_EQ(terminal_.differences(p), "") << "key " << k;
  }
}

// Typed into the middle of a line on a terminal known to be 80 columns wide, a character pushes
// the rest of the line right in insert mode; nothing lies right of column 80 to be kept by
// deleting there first. Insert mode stays on for the next key.
TEST(Typing, InsertedCharactersOnAKnown80ColumnTerminalCostLittle) {
  PresentedTerminal terminal(TerminalFeatures{});
  terminal.presenter().set_terminal_size(terminal::kRows, terminal::kColumns);
  Picture p = blank_picture();
  const std::string line =
      "the quick brown fox jumps over the lazy dog and runs on to the end of it";
  put_text(p, 3, 0, line, 0x07);
  p.cursor_row = 3;
  p.cursor_column = 4;
  p.cursor_start = 6;
  p.cursor_end = 7;
  terminal.show(p);
  std::string text = line;
  std::size_t most = 0;
  for (int k = 0; k < 6; ++k) {
    text.insert(static_cast<std::size_t>(4 + k), 1, static_cast<char>('A' + k));
    put_text(p, 3, 0, text.substr(0, terminal::kColumns), 0x07);
    p.cursor_column = static_cast<std::uint8_t>(5 + k);
    const std::string bytes = terminal.show(p);
    ASSERT_EQ(terminal.differences(p), "") << "key " << k;
    EXPECT_EQ(count_csi(bytes, 'P'), 0) << "key " << k;
    most = std::max(most, bytes.size());
  }
  EXPECT_LE(most, 6U);
}

// A place off the 80 x 25 screen shows no cursor, as on the adapter, rather than one clamped to
// the nearest edge.
TEST_F(Cursor, OffTheScreenShowsNowhere) {
  for (const auto& [row, column] :
       std::array<std::pair<int, int>, 3>{{{25, 0}, {0, 80}, {200, 200}}}) {
    terminal_.show(with_cursor(3, 3));
    const Picture p = with_cursor(row, column);
    terminal_.show(p);
    EXPECT_FALSE(terminal_.screen().cursor_visible()) << row << "," << column;
    EXPECT_EQ(terminal_.differences(p), "");
  }
}

struct ShapeCase {
  std::uint8_t mode;
  std::uint8_t start;
  std::uint8_t end;
  CursorShape shape;
};

// Block when the shape covers more than half the scan lines: 8 in colour text, 14 monochrome.
constexpr std::array<ShapeCase, 12> kShapes = {{
    {kModeColour, 6, 7, CursorShape::kUnderline},  // the colour adapter's usual shape
    {kModeColour, 0, 7, CursorShape::kBlock},
    {kModeColour, 3, 7, CursorShape::kBlock},            // 5 of 8
    {kModeColour, 4, 7, CursorShape::kUnderline},        // 4 of 8: not more than half
    {kModeColour, 7, 1, CursorShape::kUnderline},        // wraps: lines 7, 0, 1
    {kModeColour, 2, 1, CursorShape::kBlock},            // wraps: lines 2-7 and 0-1
    {kModeColour, 0, 13, CursorShape::kBlock},           // lines past the cell count as none
    {kModeMonochrome, 11, 12, CursorShape::kUnderline},  // the monochrome adapter's usual shape
    {kModeMonochrome, 0, 13, CursorShape::kBlock},
    {kModeMonochrome, 6, 13, CursorShape::kBlock},      // 8 of 14
    {kModeMonochrome, 7, 13, CursorShape::kUnderline},  // 7 of 14
    {kModeMonochrome, 0, 6, CursorShape::kUnderline},
}};

TEST(CursorShapes, FollowTheScanLinesWhereTheTerminalCanSetThem) {
  TerminalFeatures f;
  f.cursor_shape = true;
  PresentedTerminal t(f);
  for (const ShapeCase& c : kShapes) {
    Picture p = with_cursor(4, 4, c.start, c.end);
    p.mode = c.mode;
    t.show(p);
    EXPECT_EQ(t.screen().cursor_shape(), c.shape)
        << "mode " << int{c.mode} << " lines " << int{c.start} << "-" << int{c.end};
    EXPECT_FALSE(t.screen().cursor_blink()) << "steady, as the PC's cursor blinks by itself";
    EXPECT_EQ(t.differences(p), "");
  }
}

TEST(CursorShapes, SentOnlyWhenTheShapeChangesAndTheCursorShows) {
  TerminalFeatures f;
  f.cursor_shape = true;
  PresentedTerminal t(f);
  Picture p = with_cursor(4, 4, 6, 7);
  t.show(p);
  EXPECT_EQ(t.screen().cursor_shape_changes(), 1);
  p.cursor_row = 8;
  p.cursor_start = 5;  // still an underline
  t.show(p);
  EXPECT_EQ(t.screen().cursor_shape_changes(), 1);
  p.cursor_start = 0x20;  // hidden, block lines
  p.cursor_end = 7;
  t.show(p);
  EXPECT_EQ(t.screen().cursor_shape_changes(), 1);
  p.cursor_start = 0;  // shown as a block
  t.show(p);
  EXPECT_EQ(t.screen().cursor_shape_changes(), 2);
  EXPECT_EQ(t.screen().cursor_shape(), CursorShape::kBlock);
}

TEST(CursorShapes, NeverSetWithoutTheFeature) {
  PresentedTerminal t(TerminalFeatures{});
  for (const ShapeCase& c : kShapes) {
    Picture p = with_cursor(4, 4, c.start, c.end);
    p.mode = c.mode;
    EXPECT_EQ(count_csi(t.show(p), 'q'), 0);
  }
  EXPECT_EQ(t.screen().cursor_shape_changes(), 0);
}

}  // namespace
}  // namespace wendril::test
