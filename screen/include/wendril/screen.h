// Wendril: a window-oriented screen library for the 80 x 25 PC text screen.
//
// A program keeps any number of rectangular windows of cells, writes text into them, moves them,
// and brings them to the display while writing only the cells that changed. Two full-screen images
// stand behind the display: `curscr`, what the display shows, and `newscr`, the composed picture
// still to be shown. Keys are read the PC way and extended keys turned into single key codes.
//
// Error policy: operations report only by result (OK / ERR, a null window, -1 from wgetch); nothing
// is thrown or logged. Coordinates are (row, column), row first, relative to the window's origin
// unless said otherwise. Call initscr first and endwin last.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace wendril {

// A cell: character code (code page 437) in the low byte, PC text attribute in the high byte (bits
// 0-2 foreground, 3 intensity, 4-6 background, 7 blink). A blank is the window's attrs | 0x20.
using Cell = std::uint16_t;

inline constexpr std::int16_t OK = 1;
inline constexpr std::int16_t ERR = 0;

// Attribute words: cells with a zero low byte, combined by OR. They are stored as composed; the
// display adds foreground 7 to an attribute with no colour bits only when it shows the cell.
inline constexpr Cell A_NORMAL = 0x0000;  // light grey on black
inline constexpr Cell A_UNDERLINE =
    0x0100;                                // foreground 1: underlined in monochrome, blue in colour
inline constexpr Cell A_BOLD = 0x0800;     // intensity
inline constexpr Cell A_REVERSE = 0x7000;  // background 7, foreground 0
inline constexpr Cell A_BLINK = 0x8000;

// Window flags.
inline constexpr std::uint16_t WF_CLEAR = 0x0002;  // clear the whole display before the next update
inline constexpr std::uint16_t WF_CHANGED = 0x0004;  // the change region is valid
inline constexpr std::uint16_t WF_SCROLL = 0x0008;   // may scroll when output runs off its last row
inline constexpr std::uint16_t WF_KEYPAD = 0x0010;   // wgetch translates function and cursor keys
inline constexpr std::uint16_t WF_NODELAY = 0x0020;  // wgetch returns -1 at once when no key waits
inline constexpr std::uint16_t WF_TOUCHED = 0x0040;  // the change region covers the whole window
inline constexpr std::uint16_t WF_LEAVE = 0x0100;    // the cursor is left hidden after a refresh
inline constexpr std::uint16_t WF_META = 0x0200;     // wgetch turns Alt keys into 8-bit characters
inline constexpr std::uint16_t WF_NOAUTO =
    0x0400;  // echo does not refresh, scrolling leaves the display
inline constexpr std::uint16_t WF_NOCURSOR = 0x0800;  // like WF_LEAVE
inline constexpr std::uint16_t WF_FULLSCREEN =
    0x1000;  // exactly LINES x COLS; set at creation only

// input_mode bits.
inline constexpr std::uint16_t IM_BIOS =
    0x0001;  // read keys with kbd_read, not DOS character input
inline constexpr std::uint16_t IM_ECHO =
    0x0004;  // write each ordinary character read into the window
inline constexpr std::uint16_t IM_NONL =
    0x0008;  // keep CR on input; newline keeps the column on output

// Key codes returned by wgetch. Alt letters and digits come as 8-bit characters (bit 7 set).
inline constexpr std::int16_t KEY_DOWN = 0x102;
inline constexpr std::int16_t KEY_UP = 0x103;
inline constexpr std::int16_t KEY_LEFT = 0x104;
inline constexpr std::int16_t KEY_RIGHT = 0x105;
inline constexpr std::int16_t KEY_HOME = 0x106;
// F1-F10 are KEY_F(1)-KEY_F(10); Shift-F1-F10 11-20, Ctrl 21-30, Alt 31-40.
constexpr std::int16_t KEY_F(int n) { return static_cast<std::int16_t>(0x108 + n); }
inline constexpr std::int16_t KEY_DC = 0x14A;
inline constexpr std::int16_t KEY_IC = 0x14B;
inline constexpr std::int16_t KEY_NPAGE = 0x152;
inline constexpr std::int16_t KEY_PPAGE = 0x153;
inline constexpr std::int16_t KEY_BTAB = 0x161;
inline constexpr std::int16_t KEY_END = 0x168;
inline constexpr std::int16_t KEY_CTL_PGDN = 0x180;
inline constexpr std::int16_t KEY_CTL_PGUP = 0x181;
inline constexpr std::int16_t KEY_CTL_HOME = 0x182;
inline constexpr std::int16_t KEY_CTL_END = 0x183;
inline constexpr std::int16_t KEY_CTL_LEFT = 0x184;
inline constexpr std::int16_t KEY_CTL_RIGHT = 0x185;
inline constexpr std::int16_t KEY_CTL_PRTSC = 0x186;

// The window record. The field order is part of the interface: note that the screen column begx
// comes before the screen row begy, while the cursor row cury comes before the cursor column curx.
struct Window {
  Cell** line;          // maxy row pointers; row r holds line[r][0 .. maxx-1]
  std::int16_t cury;    // cursor row
  std::int16_t curx;    // cursor column
  std::int16_t begx;    // screen column of column 0
  std::int16_t begy;    // screen row of row 0
  std::int16_t maxy;    // rows
  std::int16_t maxx;    // columns
  std::int16_t firsty;  // change region, inclusive, meaningful while WF_CHANGED is set
  std::int16_t firstx;
  std::int16_t lasty;
  std::int16_t lastx;
  std::uint16_t attrs;  // ORed into every character stored and every blank made by output
  std::uint16_t flags;  // WF_ bits
  std::int16_t scrtop;  // scrolling region: top row
  std::int16_t scrbot;  // scrolling region: bottom row; 0 when no region is set
  Cell* cells;          // the block of maxy x maxx cells; scrolling rotates line[], never cells
};

// Library-wide state.
extern std::int16_t COLS;               // screen columns, 80; may be set before initscr
extern std::int16_t LINES;              // screen rows, 25; may be set before initscr
extern Window* stdscr;                  // the application's full-screen window
extern Window* curscr;                  // what the display shows
extern Window* newscr;                  // the composed picture that doupdate brings to the display
extern Window* pending_window;          // last window given to wnoutrefresh, not yet shown
extern std::uint16_t input_mode;        // IM_ bits
extern std::uint16_t pending_key;       // scan code that the next wgetch returns; 0 when none
extern const char* const id_record[9];  // the library's identification record, never printed

// --- Screen state and windows ---

// Starts the library: sets the adapter's row stride, creates curscr, newscr and stdscr, and asks
// for the display to be cleared by the first update. Returns stdscr. The output method stays BIOS
// output until the application calls vid_select.
Window* initscr();

// Shows the cursor on the last row at column 1; the display is neither cleared nor refreshed.
std::int16_t endwin();

// A window of `lines` x `cols` at screen (begy, begx); 0 rows or columns reach to the screen's
// edge. Null when it would reach past the screen, when the origin is negative or a size below 1
// results, or when memory runs out. A new window is blank (0x0020) and wholly changed.
Window* newwin(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx);
Window* alloc_window(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx,
                     std::uint16_t flags);

// Sets (on nonzero) or clears the bits of `mask` in the window's flags; OK.
std::int16_t set_window_flag(Window* win, std::int16_t on, std::uint16_t mask);

// Grows the change region to cover (y0, x0)-(y1, x1); a no-op on curscr, whose region is whole.
void touch_region(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1, std::int16_t x1);

// Marks the whole window changed; OK.
std::int16_t touchwin(Window* win);

// --- Refresh engine ---

// Copies the window's changes into newscr and remembers the window as pending; OK.
std::int16_t wnoutrefresh(Window* win);
// Writes every cell of newscr's change region that differs from curscr, then places the cursor for
// the pending window (hidden when it has WF_LEAVE or WF_NOCURSOR). Nothing pending: nothing; OK.
std::int16_t doupdate();
// Shows the window's changes now (through doupdate when a window is pending); OK.
std::int16_t wrefresh(Window* win);
// Gives the window the screen origin (y, x); ERR and no change when any part would be off screen.
// Nothing is drawn until the next refresh.
std::int16_t mvwin(Window* win, std::int16_t y, std::int16_t x);
// Fills `save` with the newscr cells under `win` and puts it where `win` is; makes `save` (with
// WF_LEAVE) when null. Returns `save`, or null when its size differs or it cannot be made.
Window* save_under(Window* win, Window* save);
void copy_to_newscr(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1,
                    std::int16_t x1);
void refresh_direct(Window* win, bool output);

// --- Window output ---

// Set the cursor, absolutely or by an offset; ERR and no move when outside the window.
std::int16_t wmove(Window* win, std::int16_t y, std::int16_t x);
std::int16_t wmove_relative(Window* win, std::int16_t dy, std::int16_t dx);
// Stores attrs | ch at the cursor, or acts on backspace, tab, newline and carriage return. ERR when
// output runs off the end of a window that may not scroll (the cursor stays on the last cell).
std::int16_t waddch(Window* win, Cell ch);
// waddch of every byte of a zero-terminated string; the result of the last waddch. An empty
// string writes nothing and returns OK.
std::int16_t waddstr(Window* win, const char* str);
std::int16_t wclrtoeol(Window* win);  // blanks from the cursor to the end of its row; OK
std::int16_t werase(Window* win);     // blanks the window and homes the cursor; OK
// werase plus a request to clear the display: OK for a full-screen window, else ERR (still erased).
std::int16_t wclear(Window* win);
std::int16_t wdeleteln(Window* win);  // removes the cursor's row, the rows below move up; OK
// Scrolls the window (or its scrolling region) up one row; ERR when it lacks WF_SCROLL. Without
// WF_NOAUTO the display scrolls at once and both images follow.
std::int16_t scroll(Window* win);
std::int16_t line_feed(Window* win);
void rotate_lines(Window* win, std::int16_t top, std::int16_t bottom);

// --- Keyboard input ---

// Scan code to key code for extended keys; -1 where the key is not translated.
extern const std::int16_t key_table[133];
// One byte from the keyboard: the BIOS (IM_BIOS) or DOS character input; 0 then the scan code for
// an extended key.
std::int16_t read_byte();
// One key for the window: a character (1-255), a key code (above 0xFF), 0 (an untranslated extended
// key, whose scan code the next call returns; the NUL key; a failed echo), or -1 when no key waits
// on a WF_NODELAY window.
std::int16_t wgetch(Window* win);

// --- Boxes and formatted output ---

// Rows of {horizontal, vertical, top-left, top-right, bottom-right, bottom-left}; the row with 0 in
// its first column ends the search and gives the default corners.
extern const std::uint16_t box_corner_table[8][6];
// A border round the whole window, or round a rectangle of window coordinates (corners in either
// order). `vert` and `horiz` are whole cells; corners take horiz's attribute. ERR, nothing drawn,
// for a single cell or a rectangle reaching outside the window.
std::int16_t box(Window* win, Cell vert, Cell horiz);
std::int16_t wbox_region(Window* win, Cell vert, Cell horiz, std::int16_t top, std::int16_t left,
                         std::int16_t bottom, std::int16_t right);

// Formatted output as the standard printf family, written with waddstr; the result of that
// waddstr. Text beyond 511 characters is cut at 511. The mv forms return ERR without writing when
// the cursor cannot be placed.
[[gnu::format(printf, 1, 2)]] std::int16_t printw(const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] std::int16_t wprintw(Window* win, const char* fmt, ...);
[[gnu::format(printf, 3, 4)]] std::int16_t mvprintw(std::int16_t y, std::int16_t x, const char* fmt,
                                                    ...);
[[gnu::format(printf, 4, 5)]] std::int16_t mvwprintw(Window* win, std::int16_t y, std::int16_t x,
                                                     const char* fmt, ...);
[[gnu::format(printf, 2, 0)]] std::int16_t vwprintw(Window* win, const char* fmt, va_list args);

}  // namespace wendril
