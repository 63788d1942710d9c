// The video and keyboard adapter: the screen library's only contact with the display and keyboard
// hardware. Everything above it deals in cells (character low byte, attribute high byte) and screen
// coordinates (row, column; (0, 0) top left). Every BIOS call addresses display page 0.
//
// Attribute rule: on the way to the display (never in a stored cell), an attribute byte with no
// colour bit set (attribute AND 0x77 = 0) gets foreground 7: 0x00 shows light grey on black, 0x08
// bright white, 0x80 blinking light grey. Those four are the monochrome adapter's non-display
// values, so the rule keeps them visible there too. The monochrome adapter reads the other bytes
// as reverse video for black on light grey (0x70, 0x78, 0xF0, 0xF8), underline for foreground 1
// over any background, and normal text for the rest, with bit 3 bright and bit 7 blinking.
#pragma once

#include <cstdint>

namespace wendril {

// Adapter state, one instance, with its power-on values.
extern std::uint16_t video_segment;  // display memory segment for direct output; 0: BIOS output (0)
extern std::uint16_t video_columns;  // cells per display row, to address display memory (80)
extern std::uint16_t cursor_on;      // whether the cursor is considered visible (1)
struct CursorShape {
  std::uint8_t start = 0;  // first scan line; bit 5 set hides the cursor
  std::uint8_t end = 0;    // last scan line
};
extern CursorShape saved_shape;        // saved when the cursor is hidden (0, 0)
extern std::uint8_t kbd_pending_scan;  // scan code held back by kbd_read for its next call (0)
// The mouse driver's show counter as the mou_ calls have left it (-1: hidden, as after a reset);
// the pointer shows at 0, and then every vid_ write takes it away around itself, since the driver
// puts back the cell it covered when it moves and would undo a write under it.
extern std::int16_t mou_level;

// Sets the row stride of display memory; the second argument is not used.
void vid_set_columns(std::int16_t columns, const char* ignored);

// Shows one cell: a direct store into display memory (the cursor stays), or with BIOS output a
// cursor placement and a character write (the cursor is left on the cell). Cells outside display
// memory are lost.
void vid_put_cell(std::uint16_t cell, std::int16_t row, std::int16_t column);
// Shows `count` cells of a row at once, `cells[i]` at (row, column + i), as that many vid_put_cell
// calls would (columns past 32767 are not reached); with direct output they go into display
// memory as one string store, the mouse pointer taken aside once for all of them.
void vid_put_cells(const std::uint16_t* cells, std::int16_t count, std::int16_t row,
                   std::int16_t column);

// Places the hardware cursor (int 10h 02h).
void vid_set_cursor(std::int16_t row, std::int16_t column);

// Shows (nonzero) or hides (0) the hardware cursor. Hiding saves the shape on the first hide only;
// showing programs the saved shape, even when the cursor was already visible.
void vid_cursor_visible(std::int16_t on);

// The program is done with the display for now (endwin). On a PC nothing changes; where the
// machine stands in for one, the terminal it is shown in goes back to the program's own output,
// with the display as it is now, until the program next uses the display or the keyboard.
void vid_release();

// Moves the screen rectangle up one row; its bottom row is blanked with the fill attribute (the
// high byte of `attr`, after the attribute rule). Always through the BIOS (int 10h 06h).
void vid_scroll_up(std::uint16_t attr, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right);

// Moves the screen rectangle up by `lines` rows (down by -lines when negative); the rows that come
// free are blanked with the fill attribute of `attr`, after the attribute rule. A count at least
// the rectangle's height blanks it all; 0 does nothing. Through the BIOS (int 10h 06h, 07h).
void vid_scroll(std::uint16_t attr, std::int16_t lines, std::int16_t top, std::int16_t left,
                std::int16_t bottom, std::int16_t right);

// Blanks the screen from (0, 0) to (rows - 1, columns - 1) with the fill attribute of `attr`.
void vid_clear(std::uint16_t attr, std::int16_t rows, std::int16_t columns);

// Sounds the bell: BEL written by the BIOS teletype (int 10h 0Eh), which moves no cursor.
void vid_bell();

// Chooses the output method of vid_put_cell from the next cell on: 0 BIOS, -1 direct into the
// fitted adapter's memory (0xB000 in video mode 7, else 0xB800), any other value direct at 0xB800.
void vid_select(std::int16_t method);

// Waits for a key (int 16h 00h): character low, scan code high. An extended key (character 0) keeps
// its scan code, which the next call returns in the low byte without waiting.
[[nodiscard]] std::uint16_t kbd_read();

// 0 when no key waits (a key whose code is 0 counts as none), else the key's code, left waiting.
[[nodiscard]] std::uint16_t kbd_ready();

// The enhanced (101-key) keyboard's functions, for a program that wants every key as its word:
// they hand over keys an 84-key keyboard does not have (F11, F12, Ctrl-Up, ...) and keep a grey
// key's 0xE0 character. They do not take part in kbd_read's held-back scan code.

// Waits for a key and takes it (int 16h 10h): character low, scan code high.
[[nodiscard]] std::uint16_t kbd_read_enhanced();

// Whether a key waits (int 16h 11h); if so its word is put in `word` and the key stays waiting.
// `word` is left alone when none waits.
[[nodiscard]] bool kbd_peek_enhanced(std::uint16_t& word);

// Puts a word (scan code high, character low) at the end of the keyboard buffer as if it had been
// typed (int 16h 05h). False when the buffer was full and the word was not stored.
bool kbd_store(std::uint16_t word);

// The mouse (int 33h), in screen cells; buttons are bit 0 left, 1 right, 2 middle. `mou_` as
// `vid_` and `kbd_`: the device the operations drive.

// Resets the driver (00h): the pointer hidden in the middle of the screen, counts cleared. Returns
// the number of buttons, 0 where there is no mouse driver (then the other mou_ operations are not
// to be called). Also asks for the wheel (the WheelAPI extension, 11h): mou_state then reports it.
[[nodiscard]] std::int16_t mou_reset();

// Shows (01h) or hides (02h) the pointer: the driver counts, so every hide wants a show more.
void mou_show();
void mou_hide();

struct MouseState {
  std::uint16_t buttons = 0;  // held now
  std::int16_t row = 0;
  std::int16_t column = 0;
  std::int16_t wheel = 0;  // steps since the last mou_state, down the page positive; 0 without one
};
// Where the pointer is and what is held (03h).
[[nodiscard]] MouseState mou_state();

struct MouseButtonData {
  std::uint16_t buttons = 0;  // held now
  std::uint16_t count = 0;    // presses (releases) of the button since the last such call
  std::int16_t row = 0;       // where the last one was
  std::int16_t column = 0;
};
// The presses (05h) or releases (06h) of `button` (0 left, 1 right, 2 middle) since the last such
// call for it; the count starts again from 0.
[[nodiscard]] MouseButtonData mou_presses(std::uint16_t button);
[[nodiscard]] MouseButtonData mou_releases(std::uint16_t button);

// Nothing to do until a key or the mouse comes: gives the time slice away (int 2Fh 1680h). On a
// PC without a multitasker it returns at once; where the machine stands in for one, it returns
// once a key or a mouse report has come.
void kbd_idle();

}  // namespace wendril
