// What any PC program calls: the software interrupts, with registers as on the PC, and the stores
// into display memory. On Linux the stand-in PC answers them (wendril/pc.h has what only it has:
// hosts, snapshots, counters, the store log); a DOS build answers them with the real machine. Code
// that runs on both (the adapter, the library's key input, the demo) includes only this.
#pragma once

#include <cstdint>

namespace wendril::pc {

// The register file that a software interrupt takes and returns.
struct Regs {
  std::uint8_t al = 0, ah = 0, bl = 0, bh = 0, cl = 0, ch = 0, dl = 0, dh = 0;
  // Zero flag: int 16h function 01h and int 21h function 06h set it when no key waits.
  bool zf = false;

  // The mouse driver deals in whole words: coordinates, counts, masks.
  [[nodiscard]] std::uint16_t ax() const { return word(ah, al); }
  [[nodiscard]] std::uint16_t bx() const { return word(bh, bl); }
  [[nodiscard]] std::uint16_t cx() const { return word(ch, cl); }
  [[nodiscard]] std::uint16_t dx() const { return word(dh, dl); }
  void set_ax(std::uint16_t v) { split(v, ah, al); }
  void set_bx(std::uint16_t v) { split(v, bh, bl); }
  void set_cx(std::uint16_t v) { split(v, ch, cl); }
  void set_dx(std::uint16_t v) { split(v, dh, dl); }

 private:
  static std::uint16_t word(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high << 8 | low);
  }
  static void split(std::uint16_t v, std::uint8_t& high, std::uint8_t& low) {
    high = static_cast<std::uint8_t>(v >> 8);
    low = static_cast<std::uint8_t>(v & 0xFF);
  }
};

// Software interrupts. int 10h: 01h set cursor shape (CH start, CL end line), 02h set cursor
// position (BH page, DH row, DL column; kept as given, off the screen too), 03h read shape and
// position (BH page), 06h scroll up and 07h scroll down (AL lines, 0 or not less than the height
// blanks; BH fill attribute; CH,CL upper-left; DH,DL lower-right; clipped to the screen), 0Eh
// teletype output of AL on the page shown (BEL rings the bell, BS, CR and LF move the cursor, any
// other byte is written keeping the cell's attribute and the cursor moves on, wrapping and
// scrolling the screen up at the bottom), 09h write character AL
// with attribute BL, CX times, from the page's cursor on (the cursor stays; a count longer than
// the row goes on at the start of the next row, as the cells follow one another in display
// memory), 0Fh read video mode (AL mode, AH columns, BH page). The BIOS keeps a cursor place for
// each of pages 0-7; page 0 is the page shown. int 16h: 00h wait for a key (AX), 01h peek (ZF set
// when none, else AX); both hand over only what an 84-key keyboard gives (the enhanced keys are
// dropped, grey keys come with character 0, keypad Enter and / with the scans of Enter and /);
// 10h and 11h, the enhanced keyboard's read and peek, hand over every key as stored (F11 8500h,
// grey Up 48E0h, keypad Enter E00Dh), with only the fill-in character F0h of Alt combinations
// turned into 0; 05h stores the word CH:CL at the end of the buffer as if typed (AL 0, or 1 when
// the buffer is full). The buffer holds 15 keys.
// int 21h: 08h character input without echo (AL; 0 then the scan code for an extended key; DOS
// reads the keyboard as the enhanced one it is, so F11, F12 and Ctrl or Alt with the grey keys
// come through as extended keys; Ctrl-C and Ctrl-Break run the host's break handling), 0Bh input
// status (AL 0xFF when a character waits, else 0), 0Ch flush the keyboard buffer, DOS's held
// scan code and the host's typed-ahead keys, then run function AL (only 06h with DL 0xFF, direct
// input without waiting, is provided: ZF set and AL 0, as nothing is left to read). 08h and 0Bh
// run the break handling on Ctrl-C and Ctrl-Break.
void int10(Regs& r);
void int16(Regs& r);
void int21(Regs& r);

// int 33h, the mouse driver, in text mode: coordinates are those of its virtual screen, 640 x 200,
// 8 per cell (column x / 8, row y / 8), and are always read back as multiples of 8. Buttons are
// bit 0 left, 1 right, 2 middle. 00h reset and status: AX FFFFh (installed; a PC without a driver
// leaves AX 0), BX the buttons (3); the pointer hidden (show counter -1) in the screen's middle
// (320, 96 as read), the full ranges, the default text pointer (screen mask 77FFh, cursor mask
// 7700h), every count cleared, the wheel extension off. 01h show the pointer (the counter goes up
// to 0, no further; shown at 0), 02h hide it (the counter goes down). 03h BX buttons held, CX x,
// DX y (with the wheel extension on, BH the wheel's steps since the last 03h, signed, down the page
// positive). 04h set the position to CX, DX (held in the ranges). 05h press data and 06h release
// data for button BX (0-2): AX buttons held, BX presses (releases) since the last such call for
// that button, then cleared, CX, DX where the last one happened; another button gives counts and
// places of 0. 07h horizontal range CX to DX, 08h vertical range CX to DX (swapped when given the
// wrong way round; the pointer moved into them). 0Ah BX 0: the software text pointer, the cell
// under it ANDed with CX and XORed with DX in display memory; the cell it covered is put back when
// it moves or hides (other types are not provided). 0Bh CX, DX the motion in mickeys since the last
// 0Bh, signed (8 per cell across, 16 per cell down), then cleared. 11h, the wheel extension: AX
// 574Dh, CX 1 (a wheel), and from then on 03h reports it in BH. Services 03h, 05h, 06h and 0Bh let
// the host hand over what the mouse did, so a program that only polls the driver sees the mouse
// move.
void int33(Regs& r);

// int 2Fh 1680h: release the time slice. A program with nothing to do until a key or a mouse report
// comes calls it in its waiting loop; on a PC without a multitasker it returns at once, AL 80h as
// given. The stand-in's host waits there until a key or a mouse report has come (AL 0).
void int2f(Regs& r);

// Display memory: the colour adapter's 16 KiB at segment 0xB800 or the monochrome adapter's 4 KiB
// at 0xB000; only the fitted one answers. Offsets are in bytes; cells are little-endian words. A
// store to any other segment, or past the end of the fitted memory, is lost; a read there gives
// 0xFFFF (no board drives the bus). A store whose second byte falls past the end keeps its first
// byte.
inline constexpr std::uint16_t kColourSegment = 0xB800;
inline constexpr std::uint16_t kMonochromeSegment = 0xB000;
void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
// `count` words from `words` stored one after another from `offset` on, as that many poke16 calls
// at offset, offset + 2, ... would store them: a string store, as a program moves a row of cells
// into display memory. The caller keeps the last word's offset within the segment (0xFFFE).
void poke16_run(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* words,
                std::uint16_t count);
[[nodiscard]] std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset);

// The program is done with the screen for now (endwin). A real PC has nothing to give back, so
// there this does nothing; the stand-in PC's host gives its terminal back as it found it, until the
// program next uses the display or the keyboard.
void give_back_console();

}  // namespace wendril::pc
