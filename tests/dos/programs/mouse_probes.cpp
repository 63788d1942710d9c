/*
 * Puts a mouse driver through a fixed sequence of int 33h calls, user steps and reads of display
 * memory, handing the registers after each call or read to the machine's record. One Probe carries
 * the step count and the user's cell through the whole run. The driver's own state, such as its
 * show counter, ranges, masks and press counts, also carries over from call to call, so the order
 * matters. MOUSE.OUT keeps no names, so a call added or moved shifts the records after it.
 */
#include "mouse_probes.h"

namespace wendril::probes {
namespace {

pc::Regs mouse_regs(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                    std::uint16_t dx = 0) {
  pc::Regs r;
  r.set_ax(ax);
  r.set_bx(bx);
  r.set_cx(cx);
  r.set_dx(dx);
  return r;
}

// Negative values wrap to 16 bits, so -5 goes to the driver as FFFBh.
std::uint16_t word(int v) { return static_cast<std::uint16_t>(v); }

constexpr std::uint16_t kPointerRow = 12;
constexpr std::uint16_t kPointerColumn = 40;

struct Probe {
  MouseProbeMachine& machine;
  // The hello is step 0 and goes round this counter, so the first step made through user() is 1.
  int steps = 0;

  pc::Regs call(const char* name, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                std::uint16_t dx = 0) {
    pc::Regs r = mouse_regs(ax, bx, cx, dx);
    pc::int33(r);
    machine.record(name, r);
    return r;
  }
  // Records a cell as if it were a call, with the character in AL and the attribute in AH. Cell
  // (12,40) is at (12 * 80 + 40) * 2 = 2000.
  void cell(const char* name, int row, int column) {
    pc::Regs r;
    r.set_ax(pc::peek16(pc::kColourSegment, word((row * 80 + column) * 2)));
    machine.record(name, r);
  }
  int user_row = 12;  // the cell the user's mouse is on
  int user_column = 40;
  // Without a move, row and column are ignored and the step carries the cell already held.
  void user(bool move, int row, int column, std::uint8_t buttons) {
    if (move) {
      user_row = row;
      user_column = column;
    }
    machine.user(++steps, {false, move, user_row, user_column, buttons});
    call(kLanded, 0x03);
  }
  void user(int row, int column, std::uint8_t buttons) { user(true, row, column, buttons); }
  // The pointer put back on the user's cell, where the program had moved it elsewhere: a mouse
  // moves the pointer by how far it goes, a terminal's reports put it on a cell.
  void back_to_the_user() {
    // The driver counts eight units to a cell, x in CX and y in DX: row 5, column 10 is (80,40).
    call("04h back to the user's cell", 0x04, 0, word(user_column * 8), word(user_row * 8));
  }
  void place(const char* name, int x, int y) {
    call(name, 0x04, 0, word(x), word(y));
    call("03h after 04h", 0x03);
  }

  // A screen of its own, so the cells the pointer covers hold what the probe put there.
  void screen() {
    // Relies on Regs starting at zero: AL 0 blanks the window and CX 0 starts it at the top left.
    pc::Regs r;
    r.ah = 0x06;
    r.bh = 0x1E;
    r.dh = 24;
    r.dl = 79;
    pc::int10(r);
    // Neighbouring cells get different letters, so a record shows which cell was covered or
    // restored; column 40 holds 'O', the word 2F4Fh.
    for (int column = 0; column < 80; ++column) {
      pc::poke16(pc::kColourSegment, word((kPointerRow * 80 + column) * 2),
                 word(0x2F00 | ('A' + column % 26)));
    }
  }

  void settings() {
    call("00h reset", 0x00);
    call("03h after the reset", 0x03);
    call("0Bh after the reset", 0x0B);
    cell("the cell in the middle, hidden", kPointerRow, kPointerColumn);
    call("01h show", 0x01);
    cell("the cell in the middle, shown", kPointerRow, kPointerColumn);
    call("02h hide", 0x02);
    cell("hidden again", kPointerRow, kPointerColumn);
    // A second hide takes the show counter to -2, so it needs two shows to bring the pointer back.
    call("02h hide once more", 0x02);
    call("01h show: still hidden", 0x01);
    cell("hidden, the counter at -1", kPointerRow, kPointerColumn);
    call("01h show", 0x01);
    call("01h show at 0", 0x01);
    cell("shown", kPointerRow, kPointerColumn);
    // The cell is ANDed with CX, then XORed with DX: 2F4Fh becomes 004Fh, then 4E4Fh, the same
    // letter in new colours.
    call("0Ah masks 00FFh 4E00h", 0x0A, 0, 0x00FF, 0x4E00);
    cell("the new pointer", kPointerRow, kPointerColumn);
    call("0Ah masks 0000h 0F18h", 0x0A, 0, 0x0000, 0x0F18);
    cell("an arrow", kPointerRow, kPointerColumn);
    // 100 / 8 is 12 and a remainder, so the pointer covers column 12 of row 12.
    place("04h (100,96): a cell of the pointer's row", 100, 96);
    cell("the arrow moved", kPointerRow, 12);
    cell("the cell it left", kPointerRow, kPointerColumn);
    call("02h hide", 0x02);
    cell("the cell under it back", kPointerRow, 12);

    place("04h (0,0)", 0, 0);
    place("04h (639,199)", 639, 199);
    place("04h (700,250)", 700, 250);
    place("04h (-5,-1)", -5, -1);
    place("04h (333,77)", 333, 77);

    call("07h 80-160", 0x07, 0, 80, 160);
    call("03h in the range", 0x03);
    place("04h (639,0) past the range", 639, 0);
    call("07h 160-80 swapped", 0x07, 0, 160, 80);
    place("04h (0,0) before the range", 0, 0);
    call("08h 16-64", 0x08, 0, 16, 64);
    call("03h in both ranges", 0x03);
    place("04h (0,199)", 0, 199);
    call("08h 64-16 swapped", 0x08, 0, 64, 16);
    place("04h (0,0)", 0, 0);
    // Both ranges are opened again, or the steps in buttons() would be confined to them.
    call("07h the whole width", 0x07, 0, 0, 639);
    call("08h the whole height", 0x08, 0, 0, 199);
    call("03h after the ranges", 0x03);
  }

  void buttons() {
    back_to_the_user();
    user(5, 10, 0);
    user(5, 10, 1);
    call("03h left held", 0x03);
    call("05h left", 0x05, 0);
    call("05h left again: cleared", 0x05, 0);
    user(7, 20, 1);
    user(7, 20, 0);
    call("06h left released", 0x06, 0);
    // The press at (5,10) was already counted and cleared, and the button was let go at (7,20), so
    // this shows which place the driver keeps.
    call("05h left: the place of the press", 0x05, 0);
    user(9, 30, 2);
    user(9, 30, 0);
    call("05h right", 0x05, 1);
    call("06h right", 0x06, 1);
    call("05h left: nothing new", 0x05, 0);
    // Two clicks with no 05h or 06h between them, so the counts can add up.
    user(3, 60, 1);
    user(3, 60, 0);
    user(4, 61, 1);
    user(4, 61, 0);
    call("05h left: two presses, the last place", 0x05, 0);
    call("06h left: two releases", 0x06, 0);

    // Moves the pointer but not the user's mouse, which stays on (4,61); the press that follows
    // shows which of the two places is reported.
    call("04h (320,96) while the mouse stays", 0x04, 0, 320, 96);
    user(false, 0, 0, 1);
    call("05h left: pressed where the driver had it", 0x05, 0);
    user(false, 0, 0, 0);
    call("06h left", 0x06, 0);
    back_to_the_user();

    call("07h 80-160", 0x07, 0, 80, 160);
    // Column 70 is x 560, well past the limit of 160.
    user(6, 70, 0);
    call("07h the whole width", 0x07, 0, 0, 639);
    back_to_the_user();

    // Column 5 holds 2F46h: AND 77FFh gives 2746h, XOR 7700h gives 5046h.
    call("0Ah default masks", 0x0A, 0, 0x77FF, 0x7700);
    call("01h show", 0x01);
    user(12, 5, 0);
    cell("the pointer where the mouse went", kPointerRow, 5);
    user(12, 6, 0);
    cell("the pointer one cell on", kPointerRow, 6);
    cell("the cell it left", kPointerRow, 5);
    call("02h hide", 0x02);
    cell("hidden", kPointerRow, 6);
  }
};

}  // namespace

void run_mouse_probes(MouseProbeMachine& machine) {
  Probe probe{machine};
  machine.user(0, {true, false, probe.user_row, probe.user_column, 0});
  probe.screen();
  probe.settings();
  probe.buttons();
}

}  // namespace wendril::probes
