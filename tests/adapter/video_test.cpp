// The adapter's video side: where vid_put_cell puts a cell by each method and what it shows, the
// cursor's visibility and shape, scrolling and clearing through the BIOS, and method selection.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "adapter_fixture.h"

namespace wendril::test {
namespace {

using pc::StoreEvent;

// Both values are whole cells, attribute in the high byte and character in the low. The first goes
// to vid_put_cell, and the second is what must reach the machine by either method. For 0x8841 the
// attribute 0x88 AND 0x77 is 0, so it gains 0x07 and becomes 0x8F; 0x01 has a colour bit and
// passes unchanged.
struct AttributeCase {
  std::uint16_t cell;
  std::uint16_t shown;
};

// Attributes with no colour bit (AND 0x77 = 0) get the light grey foreground on the way out.
constexpr AttributeCase kAttributeCases[] = {
    {0x0041, 0x0741}, {0x0841, 0x0F41}, {0x8041, 0x8741}, {0x8841, 0x8F41}, {0x7041, 0x7041},
    {0x0141, 0x0141}, {0x1041, 0x1041}, {0xF041, 0xF041}, {0x0700, 0x0700}, {0x00FF, 0x07FF},
};

class DirectAttributeTest : public AdapterTest,
                            public ::testing::WithParamInterface<AttributeCase> {};

// The offset is (3 x 80 + 5) x 2 = 490 = 0x1EA, two bytes to a cell. The log must hold exactly one
// event, so storing the cell twice fails even though the picture would look right.
TEST_P(DirectAttributeTest, StoresTheShownCellAtItsOffset) {
  vid_select(-1);
  vid_put_cell(GetParam().cell, 3, 5);
  EXPECT_EQ(log(),
            (std::vector<StoreEvent>{{StoreEvent::Kind::kStore, 0x1EA, GetParam().shown, 1}}));
  EXPECT_EQ(pc::snapshot().at(3, 5), GetParam().shown);
  EXPECT_EQ(pc::counters().cursor_calls, 0U);  // the cursor stays
  EXPECT_EQ(pc::snapshot().cursor_row, 0);
}

class BiosAttributeTest : public AdapterTest,
                          public ::testing::WithParamInterface<AttributeCase> {};

// No vid_select here: the test relies on the reset adapter writing through the BIOS. The BIOS
// writes at the cursor, so the cursor has to be placed first, and it stays there afterwards.
TEST_P(BiosAttributeTest, PlacesTheCursorAndWritesOnce) {
  vid_put_cell(GetParam().cell, 3, 5);
  EXPECT_EQ(log(),
            (std::vector<StoreEvent>{{StoreEvent::Kind::kBiosWrite, 0x1EA, GetParam().shown, 1}}));
  EXPECT_EQ(pc::snapshot().at(3, 5), GetParam().shown);
  EXPECT_EQ(pc::snapshot().cursor_row, 3);  // left on the cell written
  EXPECT_EQ(pc::snapshot().cursor_column, 5);
  EXPECT_EQ(pc::counters().cursor_calls, 1U);
  EXPECT_EQ(pc::counters().bios_writes, 1U);
  // Direct stores and BIOS writes have separate counters, which is how a test tells the two
  // methods apart when the picture is the same.
  EXPECT_EQ(pc::counters().cells_stored, 0U);
}

// These cases carry no name field, so the suites go without CaseName() and gtest numbers them.
INSTANTIATE_TEST_SUITE_P(AttributeRule, DirectAttributeTest, ::testing::ValuesIn(kAttributeCases));
INSTANTIATE_TEST_SUITE_P(AttributeRule, BiosAttributeTest, ::testing::ValuesIn(kAttributeCases));

struct PlaceCase {
  const char* name;
  std::uint16_t columns;  // video_columns
  std::int16_t row, column;
  // For the cases marked -1 only the picture is checked, not the log, because a cell just past
  // page 0 is stored and logged all the same.
  int stored_offset;  // -1: no store reaches display memory
};

// Offsets are (row x columns + column) x 2. The extreme rows need arithmetic wider than 16 bits:
// 410 x 80 x 2 = 65600 would wrap to 64, inside the top row, and a stride of 0xFFFF at row 1 gives
// 131070, which would wrap to 0xFFFE.
constexpr PlaceCase kPlaceCases[] = {
    {"top_left", 80, 0, 0, 0},
    {"bottom_right", 80, 24, 79, 3998},
    {"narrow_stride", 40, 3, 5, (3 * 40 + 5) * 2},
    {"past_the_row_is_the_next_row", 80, 0, 85, 170},
    {"past_page_0_in_memory", 80, 25, 0, -1},  // stored, but not on page 0: checked apart
    {"past_16k", 80, 103, 0, -1},
    {"past_the_segment", 80, 410, 0, -1},
    {"largest", 80, 32767, 32767, -1},
    {"negative_row", 80, -1, 5, -1},
    {"negative_column", 80, 3, -1, -1},
    {"most_negative", 80, -32768, -32768, -1},
    {"huge_stride", 0xFFFF, 1, 0, -1},
};

class DirectPlaceTest : public AdapterTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DirectPlaceTest, StoresOnlyInsideDisplayMemory) {
  const PlaceCase& c = GetParam();
  video_columns = c.columns;
  vid_select(-1);
  vid_put_cell(0x1E41, c.row, c.column);
  // Starting from a blank picture and changing at most one cell also catches a stray store
  // anywhere else on the page. The halving turns a byte offset into a cell index.
  terminal::Picture expected = blank_picture(3);
  if (c.stored_offset >= 0) expected.cells[static_cast<std::size_t>(c.stored_offset / 2)] = 0x1E41;
  EXPECT_EQ(pc::snapshot(), expected);
  if (c.stored_offset >= 0) {
    EXPECT_EQ(log(),
              (std::vector<StoreEvent>{{StoreEvent::Kind::kStore,
                                        static_cast<std::uint16_t>(c.stored_offset), 0x1E41, 1}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets, DirectPlaceTest, ::testing::ValuesIn(kPlaceCases), CaseName());

TEST_F(AdapterTest, DirectStoresPastTheScreenReachOnlyTheRestOfMemory) {
  vid_select(-1);
  vid_put_cell(0x1E41, 25, 0);   // offset 4000: colour memory past page 0
  vid_put_cell(0x1E42, 103, 0);  // offset 16480: past the colour board's 16 KiB
  vid_put_cell(0x1E43, 410, 0);  // offset 65600: past the segment, must not wrap to the top
  vid_put_cell(0x1E44, -1, 79);  // would wrap to the last cell of the segment
  EXPECT_EQ(pc::peek16(pc::kColourSegment, 4000), 0x1E41);
  // Of the four calls only the one at offset 4000 is counted. The picture covers page 0 alone, so
  // that cell has to be read back with peek16.
  EXPECT_EQ(pc::counters().cells_stored, 1U);
  EXPECT_EQ(pc::snapshot(), blank_picture(3));
}

// Method -1 picks the segment from the video mode, here mode 7. The offset and the attribute rule
// are the same as on the colour board: 0x0041 arrives as 0x0741.
TEST_F(MonochromeAdapterTest, DirectOutputInMode7GoesToTheMonochromeBoard) {
  vid_select(-1);
  EXPECT_EQ(video_segment, pc::kMonochromeSegment);
  vid_put_cell(0x0041, 3, 5);
  EXPECT_EQ(pc::peek16(pc::kMonochromeSegment, 0x1EA), 0x0741);
  EXPECT_EQ(pc::snapshot().at(3, 5), 0x0741);
}

// Method 1 takes the colour segment whatever the mode. Nothing answers there in mode 7, and the
// log stays empty because it records what reached memory, not what was attempted.
TEST_F(MonochromeAdapterTest, DirectOutputAtTheAbsentColourBoardIsLost) {
  vid_select(1);
  vid_put_cell(0x0041, 3, 5);
  EXPECT_EQ(pc::snapshot(), blank_picture(7));
  EXPECT_TRUE(log().empty());
}

struct BiosPlaceCase {
  const char* name;
  std::int16_t row, column;
  bool calls;  // whether the BIOS is called at all
};

// The BIOS takes row and column as single bytes, so the range has to be checked before narrowing.
// Row 256 would become 0, column 336 would become 80 and column -256 would become 0, each showing
// a cell in a wrong but visible place. Row 255 still fits, so that call is made.
constexpr BiosPlaceCase kBiosPlaceCases[] = {
    // The BIOS keeps the place; its write lands past the screen in display memory.
    {"below_the_screen", 25, 0, true},
    {"row_255", 255, 0, true},
    {"row_256_would_wrap_to_0", 256, 0, false},
    {"column_336_would_wrap_to_80", 0, 336, false},
    {"negative_row", -1, 0, false},
    {"negative_column", 0, -256, false},
};

class BiosPlaceTest : public AdapterTest, public ::testing::WithParamInterface<BiosPlaceCase> {};

TEST_P(BiosPlaceTest, CellsOffTheScreenAreLost) {
  const BiosPlaceCase& c = GetParam();
  vid_put_cell(0x1E41, c.row, c.column);
  // Only the cells are compared, since a BIOS call that is made also moves the cursor.
  EXPECT_EQ(pc::snapshot().cells, blank_picture(3).cells);
  EXPECT_EQ(pc::counters().bios_writes, c.calls ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Places, BiosPlaceTest, ::testing::ValuesIn(kBiosPlaceCases), CaseName());

// The BIOS finds a cell at row x 80 + column, as a direct store does: a column past the last one
// is the next row's start, by both methods.
TEST_F(AdapterTest, AColumnPastTheRowIsTheNextRowByBothMethods) {
  for (const std::int16_t method : {std::int16_t{0}, std::int16_t{1}}) {
    // A fresh machine for each pass: otherwise the cell written by the BIOS pass would still be at
    // index 80 and hide a direct store that failed.
    pc::power_on(3);
    vid_select(method);
    vid_put_cell(0x1E41, 0, 80);
    terminal::Picture expected = blank_picture(3);
    expected.cells[80] = 0x1E41;
    // The BIOS method moves the cursor and the direct one does not, so the cursor is taken from
    // the result and only the cells are really tested.
    expected.cursor_row = pc::snapshot().cursor_row;
    expected.cursor_column = pc::snapshot().cursor_column;
    EXPECT_EQ(pc::snapshot(), expected) << "method " << method;
  }
}

// The second argument has no effect on the stride, whether it is text or null.
TEST_F(AdapterTest, SetColumnsSetsTheStride) {
  vid_set_columns(40, "ignored");
  EXPECT_EQ(video_columns, 40);
  vid_set_columns(132, nullptr);
  EXPECT_EQ(video_columns, 132);
}

TEST_F(AdapterTest, SetCursorPlacesTheHardwareCursor) {
  vid_set_cursor(12, 40);
  EXPECT_EQ(pc::snapshot().cursor_row, 12);
  EXPECT_EQ(pc::snapshot().cursor_column, 40);
  EXPECT_EQ(pc::counters().cursor_calls, 1U);
}

TEST_F(AdapterTest, HideSavesTheShapeAndShowRestoresIt) {
  vid_cursor_visible(0);
  EXPECT_EQ(cursor_on, 0);
  EXPECT_EQ(saved_shape.start, 6);
  EXPECT_EQ(saved_shape.end, 7);
  // Bit 5 of the start line (0x20) turns the hardware cursor off, which is why hiding is a shape
  // change and the old shape has to be saved first.
  EXPECT_EQ(pc::snapshot().cursor_start, 0x20);
  EXPECT_EQ(pc::snapshot().cursor_end, 0);
  EXPECT_FALSE(pc::snapshot().cursor_visible());
  EXPECT_EQ(pc::counters().cursor_calls, 2U);  // read the shape, then turn it off

  // If a second hide read the shape again it would save 0x20 and 0, and the next show would leave
  // the cursor invisible.
  vid_cursor_visible(0);  // already hidden: nothing, the first shape stays saved
  EXPECT_EQ(saved_shape.start, 6);
  EXPECT_EQ(saved_shape.end, 7);
  EXPECT_EQ(pc::counters().cursor_calls, 2U);

  vid_cursor_visible(1);
  EXPECT_EQ(cursor_on, 1);
  EXPECT_EQ(pc::snapshot().cursor_start, 6);
  EXPECT_EQ(pc::snapshot().cursor_end, 7);
  EXPECT_TRUE(pc::snapshot().cursor_visible());
  EXPECT_EQ(pc::counters().cursor_calls, 3U);
}

// Showing does not stop early when cursor_on is already 1, unlike hiding when it is 0. The saved 6
// and 7 therefore replace the 2 and 3 set behind the adapter's back.
TEST_F(AdapterTest, ShowWhenVisibleProgramsTheSavedShapeAgain) {
  vid_cursor_visible(0);
  vid_cursor_visible(1);
  pc::Regs r{.ah = 0x01, .cl = 3, .ch = 2};  // someone else changes the shape
  pc::int10(r);
  vid_cursor_visible(1);
  EXPECT_EQ(pc::snapshot().cursor_start, 6);
  EXPECT_EQ(pc::snapshot().cursor_end, 7);
}

TEST_F(AdapterTest, ShowBeforeAnyHideProgramsShapeZeroZero) {
  vid_cursor_visible(1);
  EXPECT_EQ(pc::snapshot().cursor_start, 0);
  EXPECT_EQ(pc::snapshot().cursor_end, 0);
  EXPECT_TRUE(pc::snapshot().cursor_visible());
}

TEST_F(MonochromeAdapterTest, HideAndShowKeepTheMonochromeShape) {
  vid_cursor_visible(0);
  vid_cursor_visible(0);
  vid_cursor_visible(1);
  EXPECT_EQ(pc::snapshot().cursor_start, 11);
  EXPECT_EQ(pc::snapshot().cursor_end, 12);
}

// A distinct cell for every place, stored as it is (colour bits set).
std::uint16_t pattern(int row, int column) {
  // Row 2, column 3 gives 0x0333. The last column gives character 0x7F, so the character never
  // carries into the attribute byte.
  return static_cast<std::uint16_t>((row + 1) << 8 | (0x30 + column));
}

// The cells are poked straight into colour memory, past the adapter, so this suits mode 3 only.
// The counters are cleared at the end, so call it before the operations to be counted.
void fill_pattern() {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      pc::poke16(pc::kColourSegment, static_cast<std::uint16_t>((row * 80 + column) * 2),
                 pattern(row, column));
    }
  }
  pc::reset_counters();
}

struct FillCase {
  std::uint16_t attr;
  std::uint16_t blank;  // the cell the blanked row gets
};

// Only the attribute byte of the argument matters, and the character is always a space: 0x70FF
// blanks to 0x7020. The rule for attributes without a colour bit applies here too, so 0x0800
// blanks to 0x0F20.
constexpr FillCase kFillCases[] = {
    {0x0000, 0x0720}, {0x0041, 0x0720}, {0x0800, 0x0F20}, {0x8800, 0x8F20},
    {0x7000, 0x7020}, {0x70FF, 0x7020}, {0x1E00, 0x1E20},
};

class FillTest : public AdapterTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, ScrollUpMovesTheRectangleOneRowAndBlanksItsBottom) {
  fill_pattern();
  // The arguments after the attribute are top, left, bottom and right, all inclusive: row 5 and
  // column 10 belong to the rectangle.
  vid_scroll_up(GetParam().attr, 2, 3, 5, 10);
  const terminal::Picture picture = pc::snapshot();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      std::uint16_t expected = pattern(row, column);
      if (row >= 2 && row <= 5 && column >= 3 && column <= 10) {
        expected = row < 5 ? pattern(row + 1, column) : GetParam().blank;
      }
      ASSERT_EQ(picture.at(row, column), expected) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(pc::counters().scrolls, 1U);
  EXPECT_EQ(pc::counters().cells_stored, 0U);
}

// vid_scroll by any count either way: rows 2-5, columns 3-10, each row taking the one `lines`
// below it (above it when negative), the rows that come free blank in the fill attribute.
TEST_P(FillTest, ScrollMovesTheRectangleByAnyCountEitherWay) {
  // The rectangle is four rows high, so 4 and -9 leave nothing to move and blank all of it. With
  // 3, row 2 takes row 5 and rows 3 to 5 go blank.
  for (const int lines : {1, 3, -1, -3, 4, -9}) {
    SCOPED_TRACE(lines);
    fill_pattern();
    vid_scroll(GetParam().attr, static_cast<std::int16_t>(lines), 2, 3, 5, 10);
    const terminal::Picture picture = pc::snapshot();
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        std::uint16_t expected = pattern(row, column);
        if (row >= 2 && row <= 5 && column >= 3 && column <= 10) {
          const int from = row + lines;
          expected = from >= 2 && from <= 5 ? pattern(from, column) : GetParam().blank;
        }
        ASSERT_EQ(picture.at(row, column), expected) << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(pc::counters().scrolls, 1U);
    EXPECT_EQ(pc::counters().cells_stored, 0U);
  }
}

// For the BIOS scroll functions a count of 0 means blank the whole window, so a zero count must
// not be passed on as it stands.
TEST_F(AdapterTest, ScrollByNoRowsBlanksNothing) {
  fill_pattern();
  const terminal::Picture before = pc::snapshot();
  vid_scroll(0x0700, 0, 0, 0, 24, 79);
  EXPECT_EQ(pc::snapshot(), before);
  EXPECT_EQ(pc::counters().clears, 0U);
}

TEST_F(AdapterTest, BellRingsThroughTheTeletypeAndMovesNothing) {
  fill_pattern();
  vid_set_cursor(7, 9);
  // Taken after the cursor is placed, because the comparison covers the cursor as well: the bell
  // character must not advance it.
  const terminal::Picture before = pc::snapshot();
  vid_bell();
  vid_bell();
  EXPECT_EQ(pc::counters().bells, 2U);
  EXPECT_EQ(pc::snapshot(), before);
}

TEST_P(FillTest, ClearBlanksFromTheTopLeft) {
  fill_pattern();
  // The last two arguments are sizes, not corners: 10 and 20 clear rows 0 to 9 and columns 0 to
  // 19.
  vid_clear(GetParam().attr, 10, 20);
  const terminal::Picture picture = pc::snapshot();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool inside = row < 10 && column < 20;
      ASSERT_EQ(picture.at(row, column), inside ? GetParam().blank : pattern(row, column));
    }
  }
  EXPECT_EQ(pc::counters().clears, 1U);
}

INSTANTIATE_TEST_SUITE_P(AttributeRule, FillTest, ::testing::ValuesIn(kFillCases));

TEST_F(AdapterTest, ClearOfTheWholeScreen) {
  fill_pattern();
  vid_clear(0x1E00, 25, 80);
  terminal::Picture expected = blank_picture(3);
  expected.cells.fill(0x1E20);
  EXPECT_EQ(pc::snapshot(), expected);
}

// With direct output selected, a scroll or clear done by the adapter's own stores would show up in
// cells_stored.
TEST_F(AdapterTest, ScrollAndClearUseTheBiosWhateverTheMethod) {
  vid_select(-1);
  fill_pattern();
  vid_scroll_up(0x0700, 0, 0, 24, 79);
  vid_clear(0x0700, 25, 80);
  EXPECT_EQ(pc::counters().scrolls, 1U);
  EXPECT_EQ(pc::counters().clears, 1U);
  EXPECT_EQ(pc::counters().cells_stored, 0U);
}

struct EmptyAreaCase {
  const char* name;
  std::int16_t rows, columns;
};

// The BIOS wants the last row and column, one less than the sizes. Zero gives -1, and -32768 gives
// -32769; the low byte of both is 255, so an empty area has to be caught before narrowing.
constexpr EmptyAreaCase kEmptyAreas[] = {
    {"no_rows", 0, 80},
    {"no_columns", 25, 0},
    {"negative_rows", -3, 80},
    {"most_negative", -32768, -32768},
};

class EmptyClearTest : public AdapterTest, public ::testing::WithParamInterface<EmptyAreaCase> {};

TEST_P(EmptyClearTest, ClearOfNothingBlanksNothing) {
  // Row -1 in the BIOS's byte would read as 255, which it clips to the whole screen.
  fill_pattern();
  const terminal::Picture before = pc::snapshot();
  vid_clear(0x0700, GetParam().rows, GetParam().columns);
  EXPECT_EQ(pc::snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Areas, EmptyClearTest, ::testing::ValuesIn(kEmptyAreas), CaseName());

TEST_F(AdapterTest, ScrollRectanglePartlyAboveTheScreenMovesItsVisiblePart) {
  fill_pattern();
  // The rectangle is cut to rows 0 to 1 and columns 0 to 2. Row 0 takes row 1, row 1 goes blank,
  // and the cells just outside at (1, 3) and (2, 0) keep their pattern.
  vid_scroll_up(0x0700, -2, -5, 1, 2);
  const terminal::Picture picture = pc::snapshot();
  EXPECT_EQ(picture.at(0, 0), pattern(1, 0));
  EXPECT_EQ(picture.at(0, 2), pattern(1, 2));
  EXPECT_EQ(picture.at(1, 2), 0x0720);
  EXPECT_EQ(picture.at(1, 3), pattern(1, 3));
  EXPECT_EQ(picture.at(2, 0), pattern(2, 0));
}

TEST_F(AdapterTest, ScrollRectangleWhollyOffTheScreenChangesNothing) {
  fill_pattern();
  const terminal::Picture before = pc::snapshot();
  // In turn: above the screen, left of it, below it, and a rectangle whose bottom is above its
  // top.
  vid_scroll_up(0x0700, -5, 0, -1, 79);
  vid_scroll_up(0x0700, 0, -5, 24, -1);
  vid_scroll_up(0x0700, 300, 0, 310, 79);
  vid_scroll_up(0x0700, 5, 0, 4, 79);
  EXPECT_EQ(pc::snapshot(), before);
}

struct SelectCase {
  std::uint8_t mode;
  std::int16_t method;
  std::uint16_t segment;
};

// Method -1 follows the mode and 0 gives segment 0, for the BIOS. Every other value tried, -2 and
// 32767 included, means the colour segment even in mode 7.
constexpr SelectCase kSelectCases[] = {
    {7, -1, pc::kMonochromeSegment},
    {3, -1, pc::kColourSegment},
    {7, 1, pc::kColourSegment},
    {3, 1, pc::kColourSegment},
    {7, 0, 0},
    {3, 0, 0},
    {7, -2, pc::kColourSegment},
    {7, 32767, pc::kColourSegment},
};

// Not built on AdapterTest, because the video mode changes with each case; the test resets the
// adapter and installs the machine itself.
class SelectTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTest, ChoosesTheSegment) {
  reset_adapter();
  pc::install_headless(GetParam().mode);
  // A value no case expects, so the test fails if vid_select leaves the segment untouched, even
  // where 0 is expected.
  video_segment = 0x1234;
  vid_select(GetParam().method);
  EXPECT_EQ(video_segment, GetParam().segment);
}

INSTANTIATE_TEST_SUITE_P(Methods, SelectTest, ::testing::ValuesIn(kSelectCases));

TEST_F(AdapterTest, MethodChangesFromTheNextCell) {
  vid_select(-1);
  vid_put_cell(0x0741, 0, 0);
  vid_select(0);
  vid_put_cell(0x0742, 0, 1);
  vid_select(1);
  vid_put_cell(0x0743, 0, 2);
  EXPECT_EQ(log(), (std::vector<StoreEvent>{
                       {StoreEvent::Kind::kStore, 0, 0x0741, 1},
                       {StoreEvent::Kind::kBiosWrite, 2, 0x0742, 1},
                       {StoreEvent::Kind::kStore, 4, 0x0743, 1},
                   }));
}

// Releasing the display asks the machine's host to give back what it took, and touches nothing
// on the display.
TEST_F(AdapterTest, ReleaseGivesTheDisplayBackAndStoresNothing) {
  vid_release();
  EXPECT_TRUE(keyboard().given_back());
  EXPECT_EQ(keyboard().give_backs(), 1U);
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// A run of cells shown at once, against the same cells shown one at a time: by each method, at
// places where some or all of the run is lost (before the screen, past the segment), with a
// stride other than 80.
struct RunCase {
  const char* name;
  std::int16_t method;  // vid_select
  std::uint16_t columns;
  std::int16_t row, column, count;
};

// Starting at column -4, the first four cells must be lost and not land at the end of row 2, whose
// offsets are valid. From column 75, twelve cells put five on row 3 and seven on row 4.
constexpr RunCase kRunCases[] = {
    {"direct_in_a_row", -1, 80, 3, 5, 12},
    {"direct_across_rows", -1, 80, 3, 75, 12},
    {"direct_narrow_stride", -1, 40, 3, 30, 20},
    {"direct_starting_left_of_the_screen", -1, 80, 3, -4, 8},
    {"direct_above_the_screen", -1, 80, -1, 5, 8},
    {"direct_over_the_segment_end", -1, 80, 409, 76, 20},
    {"direct_longer_than_a_buffer", -1, 80, 0, 0, 200},
    {"direct_at_b800", 1, 80, 3, 5, 12},
    {"bios_in_a_row", 0, 80, 3, 5, 12},
    {"bios_past_the_row", 0, 80, 3, 75, 12},
    {"bios_left_of_the_screen", 0, 80, 3, -4, 8},
    {"bios_near_the_largest_column", 0, 80, 3, 32760, 12},
    {"no_cells", -1, 80, 3, 5, 0},
};

class RunTest : public AdapterTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  // Everything a run leaves: the log of what reached the machine, the counters, the picture.
  struct Outcome {
    std::vector<StoreEvent> log;
    pc::Counters counters;
    terminal::Picture picture;
  };
  // Runs the case from a new machine and a reset adapter, so the two ways of writing start alike.
  // Both calls share one log: it is emptied first, and the outcome holds a copy that the next call
  // cannot change.
  Outcome show(bool at_once) {
    const RunCase& c = GetParam();
    pc::install_headless(3);
    reset_adapter();
    log().clear();
    pc::set_store_log(&log());
    vid_select(c.method);
    vid_set_columns(static_cast<std::int16_t>(c.columns), nullptr);
    std::vector<std::uint16_t> cells;
    // The letters A to Z repeat under attribute 0, so each cell of the run also needs the light
    // grey foreground added.
    for (int i = 0; i < c.count; ++i) cells.push_back(static_cast<std::uint16_t>(0x0041 + i % 26));
    if (at_once) {
      vid_put_cells(cells.data(), c.count, c.row, c.column);
    } else {
      for (int i = 0; i < c.count; ++i) {
        // From column 32760 the sum passes 32767 at the ninth cell and the cast makes it negative.
        // Those columns are off the screen either way, so the cells are lost in both forms.
        vid_put_cell(cells[static_cast<std::size_t>(i)], c.row,
                     static_cast<std::int16_t>(c.column + i));
      }
    }
    return {log(), pc::counters(), pc::snapshot()};
  }
};

// The logs must match event for event, so a run has to report its cells singly and in order. The
// number of cursor calls is not compared, but the final cursor is, as part of the picture.
TEST_P(RunTest, ShowsWhatTheCellsOneAtATimeShow) {
  const Outcome one_by_one = show(false);
  const Outcome at_once = show(true);
  EXPECT_EQ(at_once.log, one_by_one.log);
  EXPECT_EQ(at_once.counters.cells_stored, one_by_one.counters.cells_stored);
  EXPECT_EQ(at_once.counters.bios_writes, one_by_one.counters.bios_writes);
  EXPECT_EQ(at_once.picture, one_by_one.picture);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, ::testing::ValuesIn(kRunCases), CaseName());

}  // namespace
}  // namespace wendril::test
