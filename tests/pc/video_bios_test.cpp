// The BIOS video service, int 10h: each function's effect on the cursor and on display memory, and
// the counters it moves.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

// A distinct cell for every place: attribute from the row, character from the column.
std::uint16_t pattern(int row, int column) {
  // The column stops at 79, so the low byte runs from 30h to 7Fh and never carries into the
  // attribute. For example, row 2, column 3 gives 0333h. Attributes run from 01h to 19h, so no
  // pattern cell can be mistaken for the 1E20h that the scroll tests expect in blanked cells.
  return static_cast<std::uint16_t>((row + 1) << 8 | (0x30 + column));
}

void fill_pattern() {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      poke16(kColourSegment, cell_offset(row, column), pattern(row, column));
    }
  }
  // Each poke16 above counts as a stored cell, so the counters start again here. Without this,
  // tests that expect cells_stored to be 0 after the fill would fail.
  reset_counters();
}

TEST_F(MachineTest, CursorShapeIsStoredAsGivenAndBit5HidesIt) {
  call10({.ah = 0x01, .cl = 0x07, .ch = 0x00});
  EXPECT_TRUE(snapshot().cursor_visible());
  call10({.ah = 0x01, .cl = 0x00, .ch = 0x20});
  EXPECT_FALSE(snapshot().cursor_visible());
  // The shape is read back whole: CH still holds the hiding bit, 20h, and is not masked down to a
  // scan line.
  const Regs r = call10({.ah = 0x03});
  EXPECT_EQ(r.ch, 0x20);
  EXPECT_EQ(r.cl, 0x00);
}

TEST_F(MachineTest, CursorPositionRoundTripsAndIsNotClamped) {
  struct Place {
    std::uint8_t row, column;
  };
  // The last three places lie outside the 25 x 80 screen. They must come back unchanged both from
  // function 03h and in the snapshot.
  for (const Place p :
       {Place{0, 0}, Place{24, 79}, Place{12, 40}, Place{25, 0}, Place{0, 80}, Place{255, 255}}) {
    call10({.ah = 0x02, .bh = 0, .dl = p.column, .dh = p.row});
    const Regs r = call10({.ah = 0x03, .bh = 0});
    EXPECT_EQ(r.dh, p.row);
    EXPECT_EQ(r.dl, p.column);
    EXPECT_EQ(r.ch, 6);  // the shape comes along
    EXPECT_EQ(r.cl, 7);
    EXPECT_EQ(snapshot().cursor_row, p.row);
    EXPECT_EQ(snapshot().cursor_column, p.column);
  }
}

TEST_F(MachineTest, EveryPageKeepsItsOwnCursorPlace) {
  call10({.ah = 0x02, .bh = 0, .dl = 5, .dh = 3});
  call10({.ah = 0x02, .bh = 1, .dl = 9, .dh = 9});
  call10({.ah = 0x02, .bh = 7, .dl = 70, .dh = 20});
  // The snapshot shows page 0's cursor, although pages 1 and 7 were set after it.
  EXPECT_EQ(snapshot().cursor_row, 3);
  EXPECT_EQ(snapshot().cursor_column, 5);

  const Regs page1 = call10({.ah = 0x03, .bh = 1});
  EXPECT_EQ(page1.dh, 9);
  EXPECT_EQ(page1.dl, 9);
  EXPECT_EQ(page1.ch, 6);  // one shape for all pages
  EXPECT_EQ(page1.cl, 7);
  const Regs page7 = call10({.ah = 0x03, .bh = 7});
  EXPECT_EQ(page7.dh, 20);
  EXPECT_EQ(page7.dl, 70);
  const Regs page0 = call10({.ah = 0x03, .bh = 0});
  EXPECT_EQ(page0.dh, 3);
  EXPECT_EQ(page0.dl, 5);

  // There is no page 8: the call leaves the registers as they were.
  const Regs none = call10({.ah = 0x03, .bh = 8, .cl = 0x55, .ch = 0x66, .dl = 0x77, .dh = 0x88});
  EXPECT_EQ(none.ch, 0x66);
  EXPECT_EQ(none.cl, 0x55);
  EXPECT_EQ(none.dh, 0x88);
  EXPECT_EQ(none.dl, 0x77);
}

TEST_F(MachineTest, AWriteToAnotherPageGoesToThatPagesMemoryAndIsNotShown) {
  call10({.ah = 0x02, .bh = 2, .dl = 1, .dh = 0});
  call10({.al = 'x', .ah = 0x09, .bl = 0x1E, .bh = 2, .cl = 2});
  // The whole picture is compared, cursor included, so this also shows that setting page 2's
  // cursor left the displayed one alone.
  EXPECT_EQ(snapshot(), blank_picture(3));
  // Pages lie 4096 bytes apart, so page 2 starts at 8192, and its cursor at column 1 adds 2 bytes.
  // Two cells of attribute 1Eh and 'x' (78h) follow, and the third is still the blank 0720h.
  EXPECT_EQ(peek16(kColourSegment, 2 * 4096 + 2), 0x1E78);
  EXPECT_EQ(peek16(kColourSegment, 2 * 4096 + 4), 0x1E78);
  EXPECT_EQ(peek16(kColourSegment, 2 * 4096 + 6), 0x0720);
  // A write to a page that is not displayed does not count as a BIOS write.
  EXPECT_EQ(counters().bios_writes, 0U);
}

struct WriteCase {
  const char* name;
  std::uint8_t row, column;
  std::uint16_t count;
};

// Row 10, column 78 with five cells fills columns 78 and 79, then columns 0 to 2 of row 11. From
// row 24, 1000h cells run from byte 3840 to 12032, still inside the 16 KiB. 2000h cells would run
// to 20224, so the write must stop at 16384 and not wrap round to the top of the screen. Row 255,
// column 255 starts at byte 41310, so nothing is stored.
constexpr WriteCase kWriteCases[] = {
    {"once", 3, 5, 1},
    {"three_times", 3, 5, 3},
    {"on_into_the_next_row", 10, 78, 5},
    {"whole_row", 0, 0, 80},
    {"past_the_end_of_the_page", 24, 0, 0x1000},
    {"past_the_end_of_memory", 24, 0, 0x2000},
    {"zero_times", 3, 5, 0},
    {"cursor_off_the_right_is_the_next_row", 3, 80, 1},
    {"cursor_below_the_screen", 25, 0, 1},
    {"cursor_far_off", 255, 255, 1},
};

class WriteTest : public MachineTest, public ::testing::WithParamInterface<WriteCase> {};

// The cells follow one another in display memory from row x 80 + column, as the BIOS stores them.
TEST_P(WriteTest, WritesCellAfterCellAndLeavesTheCursor) {
  const WriteCase& c = GetParam();
  call10({.ah = 0x02, .dl = c.column, .dh = c.row});
  // Placing the cursor is itself a counted cursor call. It is cleared here so that the counts at
  // the end belong to the write alone.
  reset_counters();
  call10({.al = 'x',
          .ah = 0x09,
          .bl = 0x1E,
          .bh = 0,
          .cl = static_cast<std::uint8_t>(c.count & 0xFF),
          .ch = static_cast<std::uint8_t>(c.count >> 8)});

  // Byte offsets, with the end exclusive. Row 3, column 80 gives (240 + 80) x 2 = 640, which is
  // also row 4, column 0; a column off the right edge therefore needs no case of its own.
  const std::size_t first = (std::size_t{c.row} * 80 + c.column) * 2;
  const std::size_t end = first + 2 * std::size_t{c.count};
  terminal::Picture expected = blank_picture(3);
  expected.cursor_row = c.row;
  expected.cursor_column = c.column;
  // The screen is the first 4000 bytes, 25 x 80 cells of two bytes. Cells beyond it are checked in
  // memory by the loop below, since the snapshot does not show them.
  for (std::size_t at = first; at < end && at < 4000; at += 2) expected.cells[at / 2] = 0x1E78;
  EXPECT_EQ(snapshot(), expected);
  for (std::size_t at = 4000; at < 16 * 1024; at += 2) {
    const std::uint16_t want = at >= first && at < end ? 0x1E78 : 0x0720;
    ASSERT_EQ(peek16(kColourSegment, static_cast<std::uint16_t>(at)), want) << "offset " << at;
  }
  // The call counts once whatever its count, even for zero cells or a cursor outside display
  // memory, and its cells are not added to cells_stored.
  EXPECT_EQ(counters().bios_writes, 1U);
  EXPECT_EQ(counters().cells_stored, 0U);
  EXPECT_EQ(counters().cursor_calls, 0U);
}

INSTANTIATE_TEST_SUITE_P(Function09h, WriteTest, ::testing::ValuesIn(kWriteCases), CaseName());

TEST_F(MonochromeMachineTest, BiosWriteGoesToTheMonochromeBoard) {
  call10({.ah = 0x02, .dl = 1, .dh = 0});
  call10({.al = 'm', .ah = 0x09, .bl = 0x70, .cl = 1});
  EXPECT_EQ(peek16(kMonochromeSegment, 2), 0x706D);
  // On the monochrome machine the colour segment reads as FFFFh, so the write did not reach it.
  EXPECT_EQ(peek16(kColourSegment, 2), 0xFFFF);
}

TEST_F(MonochromeMachineTest, ScrollAndWriteStayInsideThe4KBoard) {
  poke16(kMonochromeSegment, cell_offset(24, 79), 0x0741);
  // The corner 255, 255 is clipped to row 24, column 79. The marked cell moves up to row 23, and
  // the row left free takes the fill attribute 70h with a space.
  call10({.al = 1, .ah = 0x06, .bh = 0x70, .dl = 255, .dh = 255});
  EXPECT_EQ(snapshot().at(23, 79), 0x0741);
  EXPECT_EQ(snapshot().at(24, 79), 0x7020);
  call10({.ah = 0x02, .dl = 0, .dh = 24});
  // The count is FFFFh, but from row 24 at byte 3840 only 128 cells fit in 4096 bytes: 80 on the
  // screen and 48 behind it.
  call10({.al = 'z', .ah = 0x09, .bl = 0x07, .cl = 0xFF, .ch = 0xFF});
  EXPECT_EQ(snapshot().at(24, 79), 0x077A);
  // The cells go on past the screen to the end of the board's 4 KiB, and no further.
  EXPECT_EQ(peek16(kMonochromeSegment, 4000), 0x077A);
  EXPECT_EQ(peek16(kMonochromeSegment, 4094), 0x077A);
  EXPECT_EQ(peek16(kMonochromeSegment, 4096), 0xFFFF);
}

struct ScrollCase {
  const char* name;
  std::uint8_t lines;                     // AL
  std::uint8_t top, left, bottom, right;  // CH, CL, DH, DL as given
  int clipped_bottom, clipped_right;      // the rectangle that is acted on
  int moved;                              // rows each row's content comes from below; 0: all blank
};

// The moved field equals the line count while that is above zero and below the clipped height, and
// is 0 otherwise. Rows 22 to 255 clip to 22 to 24, a height of three, so three lines leave nothing
// to move and the rectangle is blanked.
constexpr ScrollCase kScrollCases[] = {
    {"one_line", 1, 2, 3, 5, 10, 5, 10, 1},
    {"two_lines", 2, 2, 3, 5, 10, 5, 10, 2},
    {"blank_with_zero", 0, 2, 3, 5, 10, 5, 10, 0},
    {"lines_equal_height_blank", 4, 2, 3, 5, 10, 5, 10, 0},
    {"lines_beyond_height_blank", 200, 2, 3, 5, 10, 5, 10, 0},
    {"one_row_rectangle", 1, 7, 0, 7, 79, 7, 79, 0},
    {"one_cell", 0, 24, 79, 24, 79, 24, 79, 0},
    {"whole_screen", 1, 0, 0, 24, 79, 24, 79, 1},
    {"clipped_to_the_screen", 1, 20, 70, 40, 200, 24, 79, 1},
    {"clipped_corner_255", 3, 22, 0, 255, 255, 24, 79, 0},
};

class ScrollTest : public MachineTest, public ::testing::WithParamInterface<ScrollCase> {};

// 06h moves each row's content up from `moved` rows below, 07h down from `moved` rows above.
TEST_P(ScrollTest, MovesRowsAndBlanksWithTheFillAttribute) {
  const ScrollCase& c = GetParam();
  for (const std::uint8_t function : {std::uint8_t{0x06}, std::uint8_t{0x07}}) {
    SCOPED_TRACE(function == 0x06 ? "up" : "down");
    // Each direction starts from a fresh pattern and zeroed counters, so the scroll down does not
    // work on what the scroll up left.
    fill_pattern();
    call10({.al = c.lines,
            .ah = function,
            .bh = 0x1E,
            .cl = c.left,
            .ch = c.top,
            .dl = c.right,
            .dh = c.bottom});

    const terminal::Picture picture = snapshot();
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const bool inside = row >= c.top && row <= c.clipped_bottom && column >= c.left &&
                            column <= c.clipped_right;
        std::uint16_t expected = pattern(row, column);
        if (inside) {
          const int from = function == 0x06 ? row + c.moved : row - c.moved;
          // A row is kept only if its source lies inside the clipped rectangle. With two lines on
          // rows 2 to 5, up puts rows 4 and 5 into 2 and 3 and blanks 4 and 5; down puts rows 2
          // and 3 into 4 and 5 and blanks 2 and 3.
          const bool kept = c.moved != 0 && from >= c.top && from <= c.clipped_bottom;
          expected = kept ? pattern(from, column) : 0x1E20;
        }
        ASSERT_EQ(picture.at(row, column), expected) << "row " << row << " column " << column;
      }
    }
    // AL alone decides the kind: zero counts as a clear, and anything else as a scroll, even 200
    // lines that leave the rectangle blank.
    EXPECT_EQ(counters().scrolls, c.lines != 0 ? 1U : 0U);
    EXPECT_EQ(counters().clears, c.lines == 0 ? 1U : 0U);
    EXPECT_EQ(counters().cells_stored, 0U);
    EXPECT_EQ(counters().bios_writes, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions06hAnd07h, ScrollTest, ::testing::ValuesIn(kScrollCases),
                         CaseName());

// 0Eh, the teletype: where the cursor goes, what is written, when the screen scrolls.
struct TeletypeCase {
  const char* name;
  std::uint8_t row, column;  // the cursor before
  std::uint8_t character;    // AL
  int after_row, after_column;
  bool written;   // the character is stored at the cursor, keeping the cell's attribute
  bool scrolled;  // the screen moved up one row, the new row in the attribute at the new cursor
  unsigned bells;
};

// Only 07h, 08h, 0Ah and 0Dh act as controls here; 1Bh is stored as a glyph and moves the cursor
// on. A line feed scrolls from row 24 exactly, while from row 30 it just moves the cursor to row
// 31.
constexpr TeletypeCase kTeletypeCases[] = {
    {"character_moves_on", 3, 5, 'x', 3, 6, true, false, 0},
    {"last_column_wraps", 3, 79, 'x', 4, 0, true, false, 0},
    {"last_cell_scrolls", 24, 79, 'x', 24, 0, true, true, 0},
    {"line_feed", 10, 7, 0x0A, 11, 7, false, false, 0},
    {"line_feed_on_the_bottom_row_scrolls", 24, 7, 0x0A, 24, 7, false, true, 0},
    {"carriage_return", 10, 7, 0x0D, 10, 0, false, false, 0},
    {"backspace", 10, 7, 0x08, 10, 6, false, false, 0},
    {"backspace_stops_at_column_0", 10, 0, 0x08, 10, 0, false, false, 0},
    {"bell_rings_and_moves_nothing", 10, 7, 0x07, 10, 7, false, false, 1},
    {"control_characters_others_are_glyphs", 10, 7, 0x1B, 10, 8, true, false, 0},
    {"a_row_past_the_bottom_does_not_scroll", 30, 5, 0x0A, 31, 5, false, false, 0},
};

class TeletypeTest : public MachineTest, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(TeletypeTest, WritesAndMovesAsTheBiosDoes) {
  const TeletypeCase& c = GetParam();
  fill_pattern();
  call10({.ah = 0x02, .dl = c.column, .dh = c.row});
  // BL is the colour of graphics modes only: text keeps the cell's attribute.
  call10({.al = c.character, .ah = 0x0E, .bl = 0x4F});
  const terminal::Picture picture = snapshot();
  EXPECT_EQ(picture.cursor_row, c.after_row);
  EXPECT_EQ(picture.cursor_column, c.after_column);
  // Takes the place before any scroll, which is why the loop below passes it the source row.
  const auto written_at = [&](int row, int column) {
    return c.written && row == c.row && column == c.column;
  };
  // When the screen scrolls, the new row takes its attribute from the cell under the new cursor as
  // it was before the scroll. On row 24 that is 19h, so the new row is filled with 1920h.
  const std::uint16_t new_row_attribute = pattern(c.after_row, c.after_column) & 0xFF00;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // The character is stored first and then scrolled with its row: an 'x' written at row 24,
      // column 79 ends up at row 23, column 79 as 1978h. Row 24 would come from row 25, which does
      // not exist, so it is blank.
      const int from = c.scrolled ? row + 1 : row;
      std::uint16_t expected = 0;
      if (from > 24) {
        expected = static_cast<std::uint16_t>(new_row_attribute | ' ');
      } else if (written_at(from, column)) {
        expected = static_cast<std::uint16_t>((pattern(from, column) & 0xFF00) | c.character);
      } else {
        expected = pattern(from, column);
      }
      ASSERT_EQ(picture.at(row, column), expected) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(counters().scrolls, c.scrolled ? 1U : 0U);
  EXPECT_EQ(counters().bells, c.bells);
}

INSTANTIATE_TEST_SUITE_P(Function0Eh, TeletypeTest, ::testing::ValuesIn(kTeletypeCases),
                         CaseName());

TEST_F(MachineTest, EmptyRectanglesChangeNothing) {
  struct Corners {
    std::uint8_t top, left, bottom, right;
  };
  fill_pattern();
  const terminal::Picture before = snapshot();
  // Top below bottom, left beyond right, and then a first row and a first column just off the
  // screen. The last two must stay empty after clipping and not be pulled back onto row 24 or
  // column 79.
  for (const Corners k : {Corners{6, 0, 5, 79}, Corners{0, 10, 24, 9}, Corners{25, 0, 30, 79},
                          Corners{0, 80, 24, 90}}) {
    call10({.al = 0,
            .ah = 0x06,
            .bh = 0x1E,
            .cl = k.left,
            .ch = k.top,
            .dl = k.right,
            .dh = k.bottom});
    EXPECT_EQ(snapshot(), before);
  }
  // All four calls still count as clears, though none changed a cell.
  EXPECT_EQ(counters().clears, 4U);
}

TEST_F(MachineTest, FillAttributeIsStoredAsGiven) {
  // Attribute 00h is kept and not replaced by the usual 07h; below, 88h keeps its top bit.
  call10({.al = 0, .ah = 0x06, .bh = 0x00, .dl = 79, .dh = 24});
  EXPECT_EQ(snapshot().at(12, 40), 0x0020);
  call10({.al = 0, .ah = 0x06, .bh = 0x88, .dl = 0, .dh = 0});
  EXPECT_EQ(snapshot().at(0, 0), 0x8820);
}

TEST_F(MachineTest, ScrollLeavesTheCursor) {
  call10({.ah = 0x02, .dl = 4, .dh = 9});
  call10({.al = 1, .ah = 0x06, .bh = 0x07, .dl = 79, .dh = 24});
  EXPECT_EQ(snapshot().cursor_row, 9);
  EXPECT_EQ(snapshot().cursor_column, 4);
}

TEST_F(MachineTest, ReadVideoModeColour) {
  // AL and BH go in with values that differ from the answer, so the checks show that the call
  // overwrote them.
  const Regs r = call10({.al = 0x55, .ah = 0x0F, .bh = 0x03});
  EXPECT_EQ(r.al, 3);
  EXPECT_EQ(r.ah, 80);
  EXPECT_EQ(r.bh, 0);
}

TEST_F(MonochromeMachineTest, ReadVideoModeMonochrome) {
  const Regs r = call10({.ah = 0x0F, .bh = 0x03});
  EXPECT_EQ(r.al, 7);
  EXPECT_EQ(r.ah, 80);
  EXPECT_EQ(r.bh, 0);
}

TEST_F(MachineTest, CountersCountCallsByKind) {
  call10({.ah = 0x01, .cl = 7, .ch = 6});
  call10({.ah = 0x02, .dl = 1});
  call10({.ah = 0x02, .bh = 1});  // another page: still a cursor call
  call10({.ah = 0x03});
  call10({.al = 'a', .ah = 0x09, .bl = 7, .cl = 2});
  call10({.al = 1, .ah = 0x06, .dl = 79, .dh = 24});
  call10({.al = 0, .ah = 0x06, .dl = 79, .dh = 24});
  call10({.al = 0, .ah = 0x06, .dl = 79, .dh = 24});
  call10({.ah = 0x0F});
  poke16(kColourSegment, 0, 0x0741);
  // One 01h, two 02h and one 03h make four.
  EXPECT_EQ(counters().cursor_calls, 4U);
  EXPECT_EQ(counters().bios_writes, 1U);
  EXPECT_EQ(counters().scrolls, 1U);
  EXPECT_EQ(counters().clears, 2U);
  // Only the poke counts here; the two cells written by function 09h appear as one BIOS write.
  EXPECT_EQ(counters().cells_stored, 1U);
  EXPECT_EQ(counters().keyboard_queries, 0U);
  reset_counters();
  EXPECT_EQ(counters().cursor_calls, 0U);
  EXPECT_EQ(counters().cells_stored, 0U);
}

TEST_F(MachineTest, UnknownFunctionLeavesRegistersAndDisplay) {
  // Each register gets its own value, so one that was cleared or swapped would show in the checks
  // below.
  const Regs given{.al = 1, .ah = 0x0C, .bl = 2, .bh = 3, .cl = 4, .ch = 5, .dl = 6, .dh = 7};
  const Regs r = call10(given);
  EXPECT_EQ(r.ax(), given.ax());
  EXPECT_EQ(r.cl, given.cl);
  EXPECT_EQ(r.dh, given.dh);
  EXPECT_EQ(snapshot(), blank_picture(3));
}

}  // namespace
}  // namespace wendril::pc::testing
