// A run of cells stored at once (poke16_run) does what as many single stores would, and the rows a
// host is told have changed (take_changed_rows) hold every cell that changed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

// Checks two promises of display memory: a bulk store equals a loop of single stores, and the
// changed-row mask covers the cells that changed. RunStoreTest plays each case twice, on a newly
// installed machine each time, and compares the outcomes. RowsTest wants the exact mask, while
// ServiceRowsTest accepts extra rows but no missing one. Taking the mask clears it, so both take
// it once after their set-up, or the set-up's rows would count as the result. The last test copies
// chosen rows with the two snapshot functions.
constexpr std::uint16_t kBothBoards = 0;  // a run's segment: the fitted board's, whichever it is

struct RunCase {
  const char* name;
  std::uint8_t mode;
  std::uint16_t segment;  // kBothBoards: the fitted one
  std::uint16_t offset;
  std::uint16_t count;
};

// A count may be 16 at most, the number of words that run prepares. In from_page_0_past_it four
// cells fall in row 24 and four after it; in over_the_end_of_memory three fit, at 0x3FFA to
// 0x3FFE, and three do not.
constexpr RunCase kRunCases[] = {
    {"inside_a_row", 3, kBothBoards, 2 * (3 * 80 + 5), 12},
    {"across_two_rows", 3, kBothBoards, 2 * (3 * 80 + 75), 10},
    {"from_page_0_past_it", 3, kBothBoards, 2 * (24 * 80 + 76), 8},
    {"past_page_0", 3, kBothBoards, 4096, 6},
    {"up_to_the_last_word", 3, kBothBoards, 0x3FFE - 2 * 5, 6},
    {"over_the_end_of_memory", 3, kBothBoards, 0x3FFE - 2 * 2, 6},
    {"at_an_odd_offset", 3, kBothBoards, 2 * 80 + 1, 5},
    {"to_the_absent_board", 3, kMonochromeSegment, 0, 4},
    {"monochrome_inside_a_row", 7, kBothBoards, 2 * 80, 12},
    {"monochrome_over_the_end", 7, kBothBoards, 0x0FFE - 2, 4},
    {"no_cells", 3, kBothBoards, 2 * 80, 0},
};

// Not built on MachineTest, because the mode comes from the case and run installs a machine of its
// own for it.
class RunStoreTest : public ::testing::TestWithParam<RunCase> {
 protected:
  static std::uint16_t segment_of(const RunCase& c) {
    if (c.segment != kBothBoards) return c.segment;
    return c.mode == 7 ? kMonochromeSegment : kColourSegment;
  }
  // What the machine holds afterwards: the whole fitted memory, the counters and the log.
  struct Outcome {
    std::vector<std::uint16_t> memory;
    Counters counters;
    std::vector<StoreEvent> log;
    // Tells whether the generation moved, not how far, so the two ways of storing may advance it
    // by different amounts.
    bool generation_moved = false;
  };
  static Outcome run(const RunCase& c, bool at_once) {
    install_headless(c.mode);
    // Some of the cells stored are there already: they change nothing.
    poke16(segment_of(c), c.offset, 0x1E00);
    // Comes after the store above, so that the counters hold the run's own stores alone. That
    // store put 0x1E00 where the run's first word, also 0x1E00, will go.
    reset_counters();
    std::array<std::uint16_t, 16> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = static_cast<std::uint16_t>(0x1E00 + i);
    Outcome outcome;
    // The log is attached after the set-up store, which therefore does not appear in it.
    set_store_log(&outcome.log);
    const std::uint64_t generation = display_generation();
    if (at_once) {
      poke16_run(segment_of(c), c.offset, words.data(), c.count);
    } else {
      for (std::uint16_t i = 0; i < c.count; ++i) {
        poke16(segment_of(c), static_cast<std::uint16_t>(c.offset + 2 * i), words[i]);
      }
    }
    // The log points into a local outcome, so it must be detached before this function returns.
    set_store_log(nullptr);
    outcome.generation_moved = display_generation() != generation;
    outcome.counters = counters();
    // Reads the fitted board even when the case stored to the absent one, so a store that wrongly
    // landed in fitted memory would show up.
    const std::uint16_t fitted = c.mode == 7 ? kMonochromeSegment : kColourSegment;
    const unsigned bytes = c.mode == 7 ? 0x1000U : 0x4000U;
    for (unsigned offset = 0; offset < bytes; offset += 2) {
      outcome.memory.push_back(peek16(fitted, static_cast<std::uint16_t>(offset)));
    }
    return outcome;
  }
};

TEST_P(RunStoreTest, DoesWhatAsManySingleStoresDo) {
  const RunCase& c = GetParam();
  const Outcome one_by_one = run(c, false);
  const Outcome at_once = run(c, true);
  EXPECT_EQ(at_once.memory, one_by_one.memory);
  EXPECT_EQ(at_once.counters.cells_stored, one_by_one.counters.cells_stored);
  EXPECT_EQ(at_once.log, one_by_one.log);
  EXPECT_EQ(at_once.generation_moved, one_by_one.generation_moved);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunStoreTest, ::testing::ValuesIn(kRunCases), CaseName());

// Bit n stands for row n: rows({3, 4}) is 0x08 | 0x10 = 0x18.
constexpr RowMask rows(std::initializer_list<int> list) {
  RowMask mask = 0;
  for (const int row : list) mask |= RowMask{1} << row;
  return mask;
}

// The rows told for the stores that a refresh makes, where they are known exactly.
struct RowsCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; what they use has to be
  // a constant or a function at namespace scope, such as kCells and set_cursor.
  void (*act)();
  RowMask rows;
};

void set_cursor(std::uint8_t row, std::uint8_t column) {
  call10({.ah = 0x02, .bh = 0, .dl = column, .dh = row});
}

constexpr std::array<std::uint16_t, 8> kCells = {0x1E41, 0x1E42, 0x1E43, 0x1E44,
                                                 0x1E45, 0x1E46, 0x1E47, 0x1E48};

// A row counts when a byte in it changes. The word at 2 * 319 + 1 = 639 puts one byte at the end
// of row 3 and the other at 640, the start of row 4. Storing 0x0720 over a blank cell changes
// nothing, 4000 is the first offset after row 24, and cursor changes name no row.
constexpr RowsCase kRowsCases[] = {
    {"store_in_row_3", [] { poke16(kColourSegment, 2 * (3 * 80 + 5), 0x1E41); }, rows({3})},
    {"store_of_what_is_there", [] { poke16(kColourSegment, 2 * (3 * 80 + 5), 0x0720); }, 0},
    {"word_across_rows_3_and_4", [] { poke16(kColourSegment, 2 * (3 * 80 + 79) + 1, 0x4141); },
     rows({3, 4})},
    {"store_past_page_0", [] { poke16(kColourSegment, 4000, 0x1E41); }, 0},
    {"run_in_row_24", [] { poke16_run(kColourSegment, 2 * (24 * 80 + 2), kCells.data(), 8); },
     rows({24})},
    {"run_across_rows_6_and_7",
     [] { poke16_run(kColourSegment, 2 * (6 * 80 + 76), kCells.data(), 8); }, rows({6, 7})},
    {"run_from_page_0_past_it",
     [] { poke16_run(kColourSegment, 2 * (24 * 80 + 76), kCells.data(), 8); }, rows({24})},
    {"cursor_moved", [] { set_cursor(9, 9); }, 0},
    {"cursor_hidden", [] { call10({.ah = 0x01, .cl = 0x00, .ch = 0x20}); }, 0},
};

class ChangedRowsTest : public MachineTest {};
class RowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsTest, AreTheRowsOfTheCellsStored) {
  install_headless(3);
  (void)take_changed_rows();
  GetParam().act();
  EXPECT_EQ(take_changed_rows(), GetParam().rows);
  EXPECT_EQ(take_changed_rows(), 0U) << "taken once";
}

INSTANTIATE_TEST_SUITE_P(Stores, RowsTest, ::testing::ValuesIn(kRowsCases), CaseName());

// Every other service that changes cells names at least the rows it changed.
struct ServiceCase {
  const char* name;
  void (*act)();
};

// The cases reach past one row where they can: bios_write starts at column 70 with 20 characters,
// ten more than row 7 has room for, and teletype writes the last cell of the screen, which makes
// the BIOS scroll.
constexpr ServiceCase kServiceCases[] = {
    {"bios_write",
     [] {
       set_cursor(7, 70);
       call10({.al = 'x', .ah = 0x09, .bl = 0x1E, .cl = 20});
     }},
    {"teletype",
     [] {
       set_cursor(24, 79);
       call10({.al = 'x', .ah = 0x0E});
     }},
    {"scroll_up",
     [] { call10({.al = 2, .ah = 0x06, .bh = 0x1E, .cl = 3, .ch = 4, .dl = 9, .dh = 12}); }},
    {"scroll_down",
     [] { call10({.al = 1, .ah = 0x07, .bh = 0x1E, .cl = 0, .ch = 0, .dl = 79, .dh = 24}); }},
    {"blank",
     [] { call10({.al = 0, .ah = 0x06, .bh = 0x1E, .cl = 5, .ch = 5, .dl = 9, .dh = 9}); }},
    {"mouse_pointer_shown",
     [] {
       Regs r;
       r.set_ax(0x0000);
       int33(r);
       r.set_ax(0x0001);
       int33(r);
     }},
    {"video_mode_changed", [] { set_video_mode(7); }},
    {"power_on", [] { power_on(3); }},
};

class ServiceRowsTest : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceRowsTest, NameEveryRowWhoseCellsChanged) {
  install_headless(3);
  // Something in every row, so that a scroll moves what differs.
  for (int row = 0; row < terminal::kRows; ++row) {
    // Row r gets the character 0x41 + r in column r, from 'A' in row 0 to 'Y' in row 24, so no two
    // rows are alike.
    poke16(kColourSegment, static_cast<std::uint16_t>(2 * (row * 80 + row)),
           static_cast<std::uint16_t>(0x0741 + row));
  }
  const terminal::Picture before = snapshot();
  (void)take_changed_rows();
  GetParam().act();
  const terminal::Picture after = snapshot();
  const RowMask told = take_changed_rows();
  // After a change of mode every row counts as changed, even one whose cells hold the same words.
  const bool mode_changed = after.mode != before.mode;
  for (int row = 0; row < terminal::kRows; ++row) {
    bool differs = mode_changed;
    for (int c = 0; c < terminal::kColumns; ++c) {
      differs = differs || after.cells[static_cast<std::size_t>(row * 80 + c)] !=
                               before.cells[static_cast<std::size_t>(row * 80 + c)];
    }
    // The check goes one way: a row named without a change passes, a changed row left out fails.
    if (differs) {
      EXPECT_NE(told & (RowMask{1} << row), 0U) << "row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceRowsTest, ::testing::ValuesIn(kServiceCases), CaseName());

// Row 2 also changed but is not asked for, so it must stay blank in the copy. The cursor comes
// along although its row 4 is not in the mask. Both pictures start blank, so whatever is not
// copied still equals the expected one.
TEST_F(ChangedRowsTest, SnapshotOfSomeRowsCopiesOnlyThoseAndTheCursor) {
  poke16(kColourSegment, 2 * (2 * 80), 0x1E41);
  poke16(kColourSegment, 2 * (5 * 80), 0x1E42);
  set_cursor(4, 4);
  terminal::Picture picture = blank_picture(3);
  snapshot_into(picture, rows({5}));
  terminal::Picture concurrent = blank_picture(3);
  snapshot_concurrently(concurrent, rows({5}));

  terminal::Picture expected = blank_picture(3);
  expected.cells[5 * 80] = 0x1E42;
  expected.cursor_row = 4;
  expected.cursor_column = 4;
  EXPECT_EQ(picture, expected);
  EXPECT_EQ(concurrent, expected);
}

}  // namespace
}  // namespace wendril::pc::testing
