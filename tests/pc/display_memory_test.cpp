// Display memory as the program and the host see it: which adapter answers, where memory ends,
// what power-on leaves, what snapshot reads, and the store log.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

struct PokeCase {
  const char* name;
  std::uint8_t mode;
  std::uint16_t segment;
  std::uint16_t offset;
  bool lands;
};

// In mode 3 the colour board answers for 0x4000 bytes, in mode 7 the monochrome board for 0x1000.
// The last cell of page 0 is (24 * 80 + 79) * 2 = 3998, while the last word of each board lies
// beyond the picture but still in memory.
constexpr PokeCase kPokeCases[] = {
    {"colour_first_cell", 3, kColourSegment, 0x0000, true},
    {"colour_last_cell_of_page_0", 3, kColourSegment, 3998, true},
    {"colour_last_word", 3, kColourSegment, 0x3FFE, true},
    {"colour_past_16k", 3, kColourSegment, 0x4000, false},
    {"colour_far_past", 3, kColourSegment, 0xFFFE, false},
    {"colour_machine_mono_segment", 3, kMonochromeSegment, 0x0000, false},
    {"mono_first_cell", 7, kMonochromeSegment, 0x0000, true},
    {"mono_last_word", 7, kMonochromeSegment, 0x0FFE, true},
    {"mono_past_4k", 7, kMonochromeSegment, 0x1000, false},
    {"mono_machine_colour_segment", 7, kColourSegment, 0x0000, false},
    {"no_adapter_at_all", 3, 0xA000, 0x0000, false},
};

class PokeTest : public ::testing::TestWithParam<PokeCase> {};

TEST_P(PokeTest, StoreLandsOnlyInFittedMemory) {
  const PokeCase& c = GetParam();
  install_headless(c.mode);
  const terminal::Picture before = snapshot();
  poke16(c.segment, c.offset, 0x1E41);

  // An address that no memory answers reads as 0xFFFF, so a lost store cannot be read back.
  EXPECT_EQ(peek16(c.segment, c.offset), c.lands ? 0x1E41 : 0xFFFF);
  EXPECT_EQ(counters().cells_stored, c.lands ? 1U : 0U);
  terminal::Picture expected = before;
  // A store can land and still not show: offset 3998 is cell 1999, the last of the picture, but
  // 0x3FFE is past the 4000 bytes that snapshot() reads.
  if (c.lands && c.offset < 4000) expected.cells[c.offset / 2U] = 0x1E41;
  EXPECT_EQ(snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Segments, PokeTest, ::testing::ValuesIn(kPokeCases), CaseName());

TEST_F(MachineTest, LostStoreLeavesTheFittedMemoryUntouched) {
  // A store to the absent monochrome board must not alias into the colour board's memory.
  for (int offset = 0; offset < 0x1000; offset += 2) {
    poke16(kMonochromeSegment, static_cast<std::uint16_t>(offset), 0);
  }
  // The offset is an int because a 16-bit one would wrap from 0xFFFE to 0 and the loop would never
  // end.
  for (int offset = 0x4000; offset <= 0xFFFE; offset += 2) {
    poke16(kColourSegment, static_cast<std::uint16_t>(offset), 0);
  }
  // The stores wrote 0 where a blank cell is 0x0720, so one that aliased into page 0 would show
  // here. The counter covers the memory past page 0, which the picture leaves out.
  EXPECT_EQ(snapshot(), blank_picture(3));
  EXPECT_EQ(counters().cells_stored, 0U);
}

TEST_F(MachineTest, StoreAtTheLastByteKeepsOnlyItsFirstByte) {
  // The low byte 0x41 goes to 0x3FFF, the last byte fitted, and the high byte 0x1E falls off the
  // end. Reading there gives 0x41 with FF above it, and the word at 0x3FFE pairs the blank's 0x20
  // with the new 0x41.
  poke16(kColourSegment, 0x3FFF, 0x1E41);
  EXPECT_EQ(peek16(kColourSegment, 0x3FFF), 0xFF41);
  EXPECT_EQ(peek16(kColourSegment, 0x3FFE), 0x4120);
  set_video_mode(7);  // the lost byte reached no other memory either
  EXPECT_EQ(snapshot().cells, blank_picture(7).cells);
}

TEST_F(MachineTest, CellsAreLittleEndianWords) {
  // The low byte CD lands on cell 0's attribute and the high byte AB on cell 1's character; the
  // blank's 0x20 and 0x07 stay in the other halves.
  poke16(kColourSegment, 1, 0xABCD);  // straddles cells 0 and 1
  EXPECT_EQ(snapshot().at(0, 0), 0xCD20);
  EXPECT_EQ(snapshot().at(0, 1), 0x07AB);
}

// The mode asked for and the mode that results are separate because they can differ: asking for 2
// gives 3.
struct PowerOnCase {
  std::uint8_t asked;
  std::uint8_t mode;
  std::uint16_t segment;
};

class PowerOnTest : public ::testing::TestWithParam<PowerOnCase> {};

TEST_P(PowerOnTest, BlankDisplayUsualCursorFittedBoard) {
  const PowerOnCase& c = GetParam();
  install_headless(3);
  // Dirties the display first, so that the blank picture below must come from power_on.
  poke16(kColourSegment, 0, 0x1234);
  power_on(c.asked);
  EXPECT_EQ(video_mode(), c.mode);
  EXPECT_EQ(snapshot(), blank_picture(c.mode));
  EXPECT_TRUE(snapshot().cursor_visible());
  EXPECT_EQ(peek16(c.segment, 0x0000), 0x0720);
  // Memory past page 0 is blank too.
  EXPECT_EQ(peek16(c.segment, c.mode == 7 ? 0x0FFE : 0x3FFE), 0x0720);
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerOnTest,
                         ::testing::Values(PowerOnCase{3, 3, kColourSegment},
                                           PowerOnCase{7, 7, kMonochromeSegment},
                                           PowerOnCase{2, 3, kColourSegment}));

TEST_F(MachineTest, PowerOnClearsKeysHeldScanAndCountersButKeepsTheHost) {
  keyboard().type({0x3B00, 0x1E61, 0x1F73});
  Regs r = call21({.ah = 0x08});  // F1: 0 now, DOS holds 0x3B
  ASSERT_EQ(r.al, 0);
  // Makes sure the count had moved, or finding it at 0 after power-on would prove nothing.
  ASSERT_GT(counters().keyboard_queries, 0U);
  Host* before = &host();
  power_on(3);
  EXPECT_EQ(&host(), before);
  // Must come before the status call below, which is itself a keyboard query and would raise the
  // count.
  EXPECT_EQ(counters().keyboard_queries, 0U);
  EXPECT_EQ(call21({.ah = 0x0B}).al, 0x00);  // 'a' and 's' were in the buffer: gone
}

TEST_F(MachineTest, SetVideoModeChangesOnlyWhichBoardAnswers) {
  poke16(kColourSegment, 0, 0x1E41);
  set_video_mode(7);
  EXPECT_EQ(video_mode(), 7);
  // The colour board keeps its contents while it does not answer: this reads 0xFFFF, yet 0x1E41 is
  // back once mode 3 returns.
  EXPECT_EQ(peek16(kColourSegment, 0), 0xFFFF);
  poke16(kMonochromeSegment, 0, 0x0742);
  set_video_mode(3);
  EXPECT_EQ(peek16(kColourSegment, 0), 0x1E41);
  EXPECT_EQ(snapshot().cursor_start, 6);
}

TEST_F(MonochromeMachineTest, SnapshotReadsTheMonochromeBoard) {
  poke16(kMonochromeSegment, cell_offset(24, 79), 0x7041);
  call10({.ah = 0x02, .dl = 7, .dh = 4});
  // Bit 5 of the start line, 0x20, hides the cursor; the snapshot must report the raw value as
  // well as the hidden state.
  call10({.ah = 0x01, .cl = 13, .ch = 0x20});
  const terminal::Picture picture = snapshot();
  EXPECT_EQ(picture.mode, 7);
  EXPECT_EQ(picture.at(24, 79), 0x7041);
  EXPECT_EQ(picture.cursor_row, 4);
  EXPECT_EQ(picture.cursor_column, 7);
  EXPECT_EQ(picture.cursor_start, 0x20);
  EXPECT_EQ(picture.cursor_end, 13);
  EXPECT_FALSE(picture.cursor_visible());
}

TEST_F(MachineTest, SnapshotIsPageZeroOnly) {
  poke16(kColourSegment, 4000, 0x1E41);  // first cell after page 0's 2000
  EXPECT_EQ(snapshot(), blank_picture(3));
}

TEST_F(MachineTest, StoreLogRecordsExactlyTheCellOutputsThatHappened) {
  std::vector<StoreEvent> log;
  poke16(kColourSegment, 0, 0x0741);  // before the log: not recorded
  // The machine writes through this pointer from now on, so the vector must outlive the logging.
  set_store_log(&log);
  poke16(kColourSegment, cell_offset(3, 5), 0x0741);
  poke16(kMonochromeSegment, 0, 0x0742);   // lost: not recorded
  poke16(kColourSegment, 0x4000, 0x0743);  // lost
  call10({.ah = 0x02, .dl = 10, .dh = 2});
  // Writes at the cursor, (2, 10), and logs one event with a count of 3 instead of three events.
  // Its word is attribute 0x1E over 'x', 0x78.
  call10({.al = 'x', .ah = 0x09, .bl = 0x1E, .cl = 3});
  call10({.al = 1, .ah = 0x06, .bh = 0x07, .dl = 79, .dh = 24});  // scrolls are not cell outputs
  set_store_log(nullptr);
  // Lands in memory after the log was taken away, so a third event would mean that logging had not
  // stopped.
  poke16(kColourSegment, 2, 0x0744);

  const std::vector<StoreEvent> expected = {
      {StoreEvent::Kind::kStore, cell_offset(3, 5), 0x0741, 1},
      {StoreEvent::Kind::kBiosWrite, cell_offset(2, 10), 0x1E78, 3},
  };
  EXPECT_EQ(log, expected);
  EXPECT_EQ(log[0].row(), 3);
  EXPECT_EQ(log[0].column(), 5);
  EXPECT_EQ(log[1].row(), 2);
  EXPECT_EQ(log[1].column(), 10);
}

TEST_F(MachineTest, PowerOnStopsTheStoreLog) {
  std::vector<StoreEvent> log;
  set_store_log(&log);
  // Nothing else detaches the log here, so the store that follows goes unrecorded only if power_on
  // dropped the pointer.
  power_on(3);
  poke16(kColourSegment, 0, 0x0741);
  EXPECT_TRUE(log.empty());
}

// A host that only says it was asked, to see when the machine asks it.
class SilentHost final : public Host {
 public:
  // The count lives with the test, because the machine takes ownership of the host and the test
  // keeps no handle to it.
  explicit SilentHost(int* calls) : calls_(calls) {}
  void service_keyboard(KeyBuffer&, bool) override { ++*calls_; }
  void discard_typeahead() override {}
  void break_program() override {}

 private:
  int* calls_;
};

TEST(HostTest, InstalledHostIsTheOneInCharge) {
  int calls = 0;
  install_host(std::make_unique<SilentHost>(&calls));
  power_on(3);
  EXPECT_TRUE(host_installed());
  // A peek, not a read: this host never supplies a key, so the test must not wait for one.
  call16({.ah = 0x01});
  EXPECT_EQ(calls, 1);
  install_host(nullptr);
  EXPECT_FALSE(host_installed());
  // Installs a host again after null left the machine with none; the cast then checks that it is
  // of the headless kind.
  install_headless(3);
  EXPECT_TRUE(host_installed());
  EXPECT_NE(dynamic_cast<HeadlessHost*>(&host()), nullptr);
}

}  // namespace
}  // namespace wendril::pc::testing
