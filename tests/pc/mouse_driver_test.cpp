// The mouse driver, int 33h, service by service: the Microsoft driver's registers for each, the
// software text pointer in display memory, the counts that a read clears, and the mouse reports
// the host hands over while a program only polls the driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

// Drives int 33h through one helper that loads AX, BX, CX and DX, runs the interrupt and returns
// the registers it left, then checks those registers and the cells on the screen. Mouse input is
// scripted: report queues it in the headless host, and it takes effect when a later call lets the
// host hand it over, so a test has to poll before it looks at a result. Tests on MouseDriverTest
// start from a driver already reset, those on MachineTest from one that is not. Places are in
// eighths of a cell: x is column * 8, y is row * 8.
Regs call33(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
            std::uint16_t dx = 0) {
  Regs r;
  r.set_ax(function);
  r.set_bx(bx);
  r.set_cx(cx);
  r.set_dx(dx);
  int33(r);
  return r;
}

Regs reset() { return call33(0x00); }
void show() { call33(0x01); }
void hide() { call33(0x02); }
Regs state() { return call33(0x03); }
// A negative place goes into the register as its 16-bit pattern, so -5 is passed as 0xFFFB and the
// driver has to read it as signed to hold it at 0.
void place(int x, int y) {
  call33(0x04, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

// Reads the picture with the pointer in it, so a shown pointer appears here as a changed cell.
std::uint16_t cell(int row, int column) { return snapshot().at(row, column); }

// Starts with the pointer hidden at row 12, column 40, the full range allowed and the counts at
// zero. Many expected values below rest on that state.
class MouseDriverTest : public MachineTest {
 protected:
  // The machine has to be powered on by the base before its driver can be reset.
  void SetUp() override {
    MachineTest::SetUp();
    reset();
  }
  // The buttons are the whole set held at that moment, not a change: bit 0 left, bit 1 right, bit
  // 2 middle. The driver finds presses and releases by comparing one report with the next.
  void report(std::uint8_t buttons, int row, int column, int wheel = 0) {
    keyboard().mouse({.buttons = buttons, .row = row, .column = column, .wheel = wheel});
  }
};

// Uses MachineTest because the flag must be seen false before the first reset; MouseDriverTest
// would have set it already.
TEST_F(MachineTest, ResetSaysInstalledWithThreeButtonsAndPointerHiddenInTheMiddle) {
  EXPECT_FALSE(mouse_driver_reset());
  const Regs r = reset();
  EXPECT_EQ(r.ax(), 0xFFFF);
  EXPECT_EQ(r.bx(), 3);
  EXPECT_TRUE(mouse_driver_reset());
  const Regs s = state();
  EXPECT_EQ(s.bx(), 0);
  EXPECT_EQ(s.cx(), 320);
  EXPECT_EQ(s.dx(), 96);  // 100, as a text mode reports it: the top of row 12
  EXPECT_EQ(snapshot().cells, blank_picture(3).cells) << "the pointer is hidden after a reset";
}

TEST_F(MouseDriverTest, ResetClearsWhatTheProgramSet) {
  call33(0x07, 0, 80, 160);
  call33(0x0A, 0, 0x0000, 0x0F18);
  report(1, 3, 3);
  // Brings the queued report into the driver, so that the reset below has a press to clear.
  state();
  show();
  reset();
  EXPECT_EQ(call33(0x05, 0).bx(), 0) << "presses cleared";
  EXPECT_EQ(call33(0x0B).cx(), 0) << "motion cleared";
  place(0, 0);
  EXPECT_EQ(state().cx(), 0) << "the full range back";
  show();
  // Worked out, 0x0720 & 0x77FF leaves 0x0720, and ^ 0x7700 gives 0x7020: the same character with
  // its two colours swapped.
  EXPECT_EQ(cell(0, 0), (0x0720 & 0x77FF) ^ 0x7700) << "the default pointer back";
  EXPECT_EQ(cell(3, 3), 0x0720) << "the old pointer was taken away";
}

struct ShowCase {
  const char* name;
  std::vector<std::uint16_t> calls;  // 01h and 02h after the reset
  bool shown;
};

// The counter is -1 after a reset, 01h raises it but not above 0, and 02h lowers it. In
// shows_stop_at_zero it goes -1, 0, 0, -1, so one hide is enough; in hides_count_down it goes -2,
// -3, -2, -1, 0.
const ShowCase kShowCases[] = {
    {"reset_leaves_it_hidden", {}, false},
    {"one_show", {0x01}, true},
    {"shows_stop_at_zero", {0x01, 0x01, 0x02}, false},
    {"hide_needs_a_show_more", {0x02, 0x01}, false},
    {"hides_count_down", {0x02, 0x02, 0x01, 0x01, 0x01}, true},
    {"hide_after_show", {0x01, 0x02}, false},
};

class ShowTest : public MouseDriverTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, ThePointerShowsWhenTheCounterIsZero) {
  for (std::uint16_t function : GetParam().calls) call33(function);
  const std::uint16_t pointer = (0x0720 & 0x77FF) ^ 0x7700;
  EXPECT_EQ(cell(12, 40), GetParam().shown ? pointer : 0x0720);
}

INSTANTIATE_TEST_SUITE_P(Counter, ShowTest, ::testing::ValuesIn(kShowCases), CaseName());

// The pointer cell is (cell & CX) ^ DX, taken from what the program stored. With CX 0x00FF and DX
// 0x7F00, 0x1E41 becomes 0x0041 and then 0x7F41. The stored cell must come back unchanged whenever
// the pointer leaves it.
TEST_F(MouseDriverTest, ThePointerIsTheCellUnderItMaskedAndTheCellComesBack) {
  poke16(kColourSegment, cell_offset(2, 5), 0x1E41);  // 'A', yellow on blue
  poke16(kColourSegment, cell_offset(7, 9), 0x4F42);
  place(5 * 8, 2 * 8);
  call33(0x0A, 0, 0x00FF, 0x7F00);  // keep the character, white on grey
  show();
  EXPECT_EQ(cell(2, 5), 0x7F41);
  // This is x 79, y 59, which reads back as 72 and 56, the corner of row 7, column 9.
  place(9 * 8 + 7, 7 * 8 + 3);  // a place inside the cell, not its corner
  EXPECT_EQ(cell(2, 5), 0x1E41) << "put back when the pointer moved";
  EXPECT_EQ(cell(7, 9), 0x7F42);
  EXPECT_EQ(state().cx(), 72);
  EXPECT_EQ(state().dx(), 56);
  call33(0x0A, 0, 0x0000, 0x0F18);  // an up arrow, white on black
  EXPECT_EQ(cell(7, 9), 0x0F18) << "a new pointer shows at once";
  hide();
  EXPECT_EQ(cell(7, 9), 0x4F42) << "put back when hidden";
  EXPECT_EQ(snapshot().cells[2 * 80 + 5], 0x1E41);
}

TEST_F(MouseDriverTest, TheHardwarePointerIsNotProvided) {
  // BX 1 asks for the hardware pointer, where CX and DX would be scan lines instead of masks. The
  // request must leave the masks alone, or the cell below would differ.
  const Regs r = call33(0x0A, 1, 6, 7);
  EXPECT_EQ(r.ax(), 0x000A) << "registers as they were";
  show();
  EXPECT_EQ(cell(12, 40), (0x0720 & 0x77FF) ^ 0x7700) << "still the software pointer";
}

TEST_F(MouseDriverTest, TheShownPointerChangesTheDisplayGeneration) {
  const std::uint64_t before = display_generation();
  show();
  EXPECT_NE(display_generation(), before);
}

struct PlaceCase {
  const char* name;
  int x, y;              // given to 04h
  std::uint16_t cx, dx;  // read back by 03h
};

// Places are first held within 0 to 639 and 0 to 199, then cut down to a multiple of 8: 100 gives
// 96, while 700 is held at 639 and gives 632.
const PlaceCase kPlaceCases[] = {
    {"corner", 0, 0, 0, 0},
    {"inside_a_cell_reads_its_corner", 100, 50, 96, 48},
    {"last_cell", 639, 199, 632, 192},
    {"past_the_right_and_bottom", 700, 250, 632, 192},
    {"negative", -5, -1, 0, 0},
};

class PlaceTest : public MouseDriverTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, SetPositionHoldsItOnTheScreen) {
  place(GetParam().x, GetParam().y);
  const Regs r = state();
  EXPECT_EQ(r.cx(), GetParam().cx);
  EXPECT_EQ(r.dx(), GetParam().dx);
}

INSTANTIATE_TEST_SUITE_P(Function04h, PlaceTest, ::testing::ValuesIn(kPlaceCases), CaseName());

struct ReportCase {
  const char* name;
  int row, column;
  std::uint16_t cx, dx;
};

// Rows and columns off the screen are held at its edge before they become places: row 30 becomes
// 24 and reads 192, column -3 becomes 0.
const ReportCase kReportCases[] = {
    {"a_cell", 5, 10, 80, 40},
    {"the_last_cell", 24, 79, 632, 192},
    {"below_and_left_of_the_screen", 30, -3, 0, 192},
    {"above_and_right_of_the_screen", -1, 200, 632, 0},
};

class ReportTest : public MouseDriverTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, AReportedCellIsTheDriversPlaceOnTheEdgeAtMost) {
  report(0x02, GetParam().row, GetParam().column);
  const Regs r = state();
  EXPECT_EQ(r.bx(), 0x02);
  EXPECT_EQ(r.cx(), GetParam().cx);
  EXPECT_EQ(r.dx(), GetParam().dx);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportTest, ::testing::ValuesIn(kReportCases), CaseName());

// The left button goes down in the click and again at (3,4), so 05h gives 2 presses and the later
// place; its releases are the click's and the one at (6,7). The last report leaves right and
// middle held, 0x02 + 0x04 = 0x06.
TEST_F(MouseDriverTest, PressAndReleaseDataCountPerButtonAndClearOnRead) {
  keyboard().click(1, 2, 0);
  report(0x01, 3, 4);  // left down again
  report(0x05, 3, 4);  // and the middle
  report(0x04, 6, 7);  // left up at (6,7)
  report(0x06, 6, 7);  // right down
  state();
  struct Expected {
    std::uint16_t function, button, count, x, y;
  };
  // A button with no release since the reset gives count 0 and place 0, as right and middle do
  // here.
  const Expected kExpected[] = {
      {0x05, 0, 2, 4 * 8, 3 * 8}, {0x06, 0, 2, 7 * 8, 6 * 8},  // left
      {0x05, 1, 1, 7 * 8, 6 * 8}, {0x06, 1, 0, 0, 0},          // right
      {0x05, 2, 1, 4 * 8, 3 * 8}, {0x06, 2, 0, 0, 0},          // middle
  };
  for (const Expected& e : kExpected) {
    const Regs r = call33(e.function, e.button);
    SCOPED_TRACE(::testing::Message() << "function " << e.function << " button " << e.button);
    EXPECT_EQ(r.ax(), 0x06) << "the buttons held now";
    EXPECT_EQ(r.bx(), e.count);
    EXPECT_EQ(r.cx(), e.x);
    EXPECT_EQ(r.dx(), e.y);
    EXPECT_EQ(call33(e.function, e.button).bx(), 0) << "cleared by the read";
    EXPECT_EQ(call33(e.function, e.button).cx(), e.x) << "the place stays";
  }
  // There is no button 3: its count and place are 0, but AX still tells the buttons held.
  const Regs other = call33(0x05, 3);
  EXPECT_EQ(other.ax(), 0x06);
  EXPECT_EQ(other.bx(), 0);
  EXPECT_EQ(other.cx(), 0);
}

struct RangeCase {
  const char* name;
  std::uint16_t function;
  int low, high;         // CX and DX given
  int x, y;              // 04h after the range
  std::uint16_t cx, dx;  // 03h
};

// The bounds include both ends and may come in either order: 160 and 80 mean 80 to 160, so x 639
// is held at 160. The other axis keeps its full range.
const RangeCase kRangeCases[] = {
    {"horizontal", 0x07, 80, 160, 0, 0, 80, 0},
    {"horizontal_high", 0x07, 80, 160, 639, 199, 160, 192},
    {"horizontal_swapped", 0x07, 160, 80, 639, 0, 160, 0},
    {"vertical", 0x08, 16, 64, 0, 0, 0, 16},
    {"vertical_high", 0x08, 16, 64, 639, 199, 632, 64},
    {"vertical_swapped", 0x08, 64, 16, 0, 199, 0, 64},
};

class RangeTest : public MouseDriverTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, ThePointerStaysInTheRange) {
  const RangeCase& c = GetParam();
  call33(c.function, 0, static_cast<std::uint16_t>(c.low), static_cast<std::uint16_t>(c.high));
  place(c.x, c.y);
  const Regs r = state();
  EXPECT_EQ(r.cx(), c.cx);
  EXPECT_EQ(r.dx(), c.dx);
}

INSTANTIATE_TEST_SUITE_P(Functions07hAnd08h, RangeTest, ::testing::ValuesIn(kRangeCases),
                         CaseName());

TEST_F(MouseDriverTest, ARangeMovesThePointerIntoItAndHoldsReportsThere) {
  show();  // at (12, 40)
  // The pointer stands at x 320, outside 0 to 80, so setting the range alone moves it to x 80,
  // column 10.
  call33(0x07, 0, 0, 80);
  EXPECT_EQ(state().cx(), 80);
  EXPECT_EQ(cell(12, 10), (0x0720 & 0x77FF) ^ 0x7700) << "drawn where it was moved";
  EXPECT_EQ(cell(12, 40), 0x0720);
  report(0, 20, 70);
  const Regs r = state();
  EXPECT_EQ(r.cx(), 80);
  EXPECT_EQ(r.dx(), 160);
}

// Motion is signed and adds up between reports, 8 mickeys a column and 16 a row: columns 0, 1, 4
// give 32, rows 0, 2, 1 give 32 - 16 = 16. The jump from the middle to the first report is not
// counted.
TEST_F(MouseDriverTest, MotionCountersAreMickeysSinceTheLastRead) {
  report(0, 0, 0);
  report(0, 2, 1);
  report(0, 1, 4);
  Regs r = call33(0x0B);
  EXPECT_EQ(r.cx(), 4 * 8);
  EXPECT_EQ(r.dx(), 1 * 16);
  report(0, 0, 0);
  r = call33(0x0B);
  EXPECT_EQ(static_cast<std::int16_t>(r.cx()), -4 * 8);
  EXPECT_EQ(static_cast<std::int16_t>(r.dx()), -1 * 16);
  EXPECT_EQ(call33(0x0B).cx(), 0);
  place(320, 100);
  EXPECT_EQ(call33(0x0B).cx(), 0) << "setting the place is no motion";
}

// BH holds the wheel as a signed byte and BL the buttons. Steps add up until 03h reads them, so 2
// and 1 give 0x0301; the 3 sent before 11h is not in the sum. A step of -200 is held at -128,
// which is 0x80.
TEST_F(MouseDriverTest, TheWheelShowsOnlyOnceTheExtensionIsAskedFor) {
  report(0x01, 0, 0, 3);
  EXPECT_EQ(state().bx(), 0x0001) << "BH stays 0 for a program that knows no wheel";
  const Regs asked = call33(0x11);
  EXPECT_EQ(asked.ax(), 0x574D);
  EXPECT_EQ(asked.cx(), 1);
  report(0x01, 0, 0, 2);
  report(0x01, 0, 0, 1);
  EXPECT_EQ(state().bx(), 0x0301);
  EXPECT_EQ(state().bx(), 0x0001) << "cleared by the read";
  report(0, 0, 0, -200);
  EXPECT_EQ(state().bh, 0x80) << "as far as a byte goes";
  reset();
  report(0, 0, 0, 1);
  EXPECT_EQ(state().bh, 0) << "a reset turns the extension off";
}

TEST_F(MouseDriverTest, UnknownFunctionsLeaveTheRegisters) {
  const Regs r = call33(0x0C, 1, 2, 3);
  EXPECT_EQ(r.ax(), 0x0C);
  EXPECT_EQ(r.bx(), 1);
  EXPECT_EQ(r.cx(), 2);
  EXPECT_EQ(r.dx(), 3);
}

// A program that polls the driver and never reads a key still sees the mouse: each poll lets the
// host hand over what came, keys into the buffer on the way.
TEST_F(MouseDriverTest, PollingTheDriverHandsOverReportsAndKeysInOrder) {
  keyboard().pause(3);
  report(0x01, 4, 4);
  keyboard().type(0x1E61);
  keyboard().pause(2);
  report(0x00, 5, 5);
  // Three polls find nothing during the pause, so the fourth returns the press. The limit of 20
  // ends the loop if the report does not come.
  int polls = 0;
  while (state().bx() == 0 && polls < 20) ++polls;
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(call16({.ah = 0x01}).zf) << "the key came with the press";
  EXPECT_EQ(call33(0x06, 0).bx(), 1) << "and the release after it";
  EXPECT_EQ(call33(0x06, 0).cx(), 5 * 8);
}

// The callback runs when the machine waits with nothing scripted. On the first wait it adds a
// click, which ends the idle call; on the second it adds nothing, so the wait throws instead of
// hanging.
TEST_F(MouseDriverTest, TheIdleCallWaitsForAKeyOrTheMouse) {
  int waits = 0;
  keyboard().on_wait([&](HeadlessHost& host) {
    ++waits;
    if (waits == 1) host.click(2, 3);
  });
  Regs idle;
  idle.set_ax(0x1680);
  int2f(idle);
  EXPECT_EQ(idle.al, 0);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(call33(0x05, 0).bx(), 1);
  Regs again;
  again.set_ax(0x1680);
  EXPECT_THROW(int2f(again), ScriptExhausted) << "nothing more will come";
}

// AX is 0 because the call leaves the function number 0 in it, and BX keeps 0x1234 to show that
// nothing was written.
TEST_F(MachineTest, WithoutADriverInt33hLeavesTheRegisters) {
  load_mouse_driver(false);
  const Regs r = call33(0x00, 0x1234);
  EXPECT_EQ(r.ax(), 0) << "AX 0 from a reset: no mouse";
  EXPECT_EQ(r.bx(), 0x1234);
  EXPECT_FALSE(mouse_driver_reset());
  load_mouse_driver(true);
  EXPECT_EQ(reset().ax(), 0xFFFF);
}

// Only a call that idles may block: 1600h must return without a single wait on the host.
TEST_F(MachineTest, OtherMultiplexFunctionsLeaveTheRegisters) {
  Regs r;
  r.set_ax(0x1600);
  int2f(r);
  EXPECT_EQ(r.ax(), 0x1600);
  EXPECT_EQ(keyboard().waits(), 0U);
}

}  // namespace
}  // namespace wendril::pc::testing
