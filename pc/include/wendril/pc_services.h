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

  [[nodiscard]] std::uint16_t ax() const { return static_cast<std::uint16_t>(ah << 8 | al); }
  void set_ax(std::uint16_t v) {
    ah = static_cast<std::uint8_t>(v >> 8);
    al = static_cast<std::uint8_t>(v & 0xFF);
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

// Display memory: the colour adapter's 16 KiB at segment 0xB800 or the monochrome adapter's 4 KiB
// at 0xB000; only the fitted one answers. Offsets are in bytes; cells are little-endian words. A
// store to any other segment, or past the end of the fitted memory, is lost; a read there gives
// 0xFFFF (no board drives the bus). A store whose second byte falls past the end keeps its first
// byte.
inline constexpr std::uint16_t kColourSegment = 0xB800;
inline constexpr std::uint16_t kMonochromeSegment = 0xB000;
void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
[[nodiscard]] std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset);

// The program is done with the screen for now (endwin). A real PC has nothing to give back, so
// there this does nothing; the stand-in PC's host gives its terminal back as it found it, until the
// program next uses the display or the keyboard.
void give_back_console();

}  // namespace wendril::pc
