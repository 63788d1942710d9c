// Wendril: a window-oriented screen library for the 80 x 25 PC text screen.
//
// A program keeps any number of rectangular windows of cells, writes text into them, moves them,
// and brings them to the display while writing only the cells that changed. Two full-screen images
// stand behind the display: `curscr`, what the display shows, and `newscr`, the composed picture
// still to be shown. Keys are read the PC way and extended keys turned into single key codes.
//
// Error policy: operations report only by result (OK / ERR, a null window, -1 from wgetch); nothing
// is thrown or logged. Every operation that takes a window gives its failure result for a null
// window (ERR, null, -1 from wgetch; nothing for those that return nothing) and changes nothing.
// Coordinates are (row, column), row first, relative to the window's origin unless said otherwise.
// Call initscr first and endwin last.
//
// For curses programmers, where Wendril differs:
// - OK is 1 and ERR is 0 (curses: 0 and -1); wgetch gives -1, not ERR, when no key waits.
// - box(win, 0, 0) draws edges of character 0 (blank) with single-line corners, not the default
//   lines: name the lines, box(win, 0xB3, 0xC4).
// - Key settings are per window flags (WF_KEYPAD, WF_META, WF_NODELAY via set_window_flag).
// - WF_LEAVE hides the cursor after a refresh of that window (curses leaves it where it is).
// - Attributes are the PC attribute byte: A_UNDERLINE is blue on colour, colours come from attr().
// - KEY_F(11)-KEY_F(20) are Shift-F1-F10; KEY_BACKSPACE and KEY_ENTER are characters (below 0x100).
// - curs_set(1) shows the cursor from the next refresh on, not at once.
// - wgetch does not refresh the window first: refresh, then read the key.
// - A window's attrs is ORed into each character's own attribute (attrs 0x0700 turns a yellow
//   character white): keep attrs A_NORMAL where characters carry their colours.
// - An extended key that key_table does not translate (Alt-, Alt-x without WF_META, F11) comes as
//   0 and then its scan code, WF_KEYPAD or not: read the second call and pass over it.
// - getstr and wgetstr take an array, never a bare pointer; ungetch holds one key.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace wendril {

// A cell: character code (code page 437) in the low byte, PC text attribute in the high byte (bits
// 0-2 foreground, 3 intensity, 4-6 background, 7 blink). A blank is the window's attrs | 0x20.
using Cell = std::uint16_t;
// curses' names for the same word: a character with its attribute, and an attribute alone.
using chtype = Cell;
using attr_t = Cell;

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

// The sixteen PC colours, in the adapter's order. 8-15 are the intense forms of 0-7 (bit 3).
enum colour : std::uint8_t {
  BLACK,
  BLUE,
  GREEN,
  CYAN,
  RED,
  MAGENTA,
  BROWN,
  LIGHTGRAY,
  DARKGRAY,
  LIGHTBLUE,
  LIGHTGREEN,
  LIGHTCYAN,
  LIGHTRED,
  LIGHTMAGENTA,
  YELLOW,
  WHITE,
};

// The attribute word for a foreground and a background colour, to OR with a character or to put
// in a window's attrs: fg in bits 8-11, bg in bits 12-14. The attribute byte has room for only
// eight backgrounds: a background above 7 sets the blink bit (bit 15, A_BLINK) and shows bg - 8,
// blinking. On the monochrome adapter colours do not exist: foreground 1 is underlined (over any
// background), black on light grey (0x70, attr(BLACK, LIGHTGRAY)) is reverse video, black on black
// shows nothing, intensity (fg 8-15) is bright, blink blinks, and everything else is normal text
// whatever its background (0x77 too). An attribute with no colour bit at all (0x00, 0x08, 0x80,
// 0x88) is shown with foreground light grey on both adapters, so the library never stores a cell
// that does not show. Example: attr(YELLOW, BLUE).
constexpr Cell attr(colour fg, colour bg) {
  return static_cast<Cell>((fg & 0x0F) << 8 | (bg & 0x0F) << 12);
}

// Window flags.
inline constexpr std::uint16_t WF_CLEAR = 0x0002;  // clear the whole display before the next update
inline constexpr std::uint16_t WF_CHANGED = 0x0004;  // the change region is valid
inline constexpr std::uint16_t WF_SCROLL = 0x0008;   // may scroll when output runs off its last row
inline constexpr std::uint16_t WF_KEYPAD = 0x0010;   // wgetch translates function and cursor keys
inline constexpr std::uint16_t WF_NODELAY = 0x0020;  // wgetch returns -1 at once when no key waits
inline constexpr std::uint16_t WF_TOUCHED = 0x0040;  // the change region covers the whole window
inline constexpr std::uint16_t WF_MOUSE = 0x0080;    // wgetch returns KEY_MOUSE (after mouse_on)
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
inline constexpr std::int16_t KEY_MOUSE = 0x199;  // a mouse event waits: getmouse takes it
// Backspace and Enter come as the characters they type, not as codes above 0xFF as in curses:
// Backspace 0x08 (Ctrl-Backspace 0x7F); Enter 0x0A, the newline it becomes by default (0x0D when
// input_mode has IM_NONL).
inline constexpr std::int16_t KEY_BACKSPACE = 0x08;
inline constexpr std::int16_t KEY_ENTER = 0x0A;
// KEY_F(11)-KEY_F(20) are Shift-F1-F10 (the PC's numbering, unlike curses). The F11 and F12 keys
// exist only on the enhanced keyboard and reach wgetch only through DOS input (not IM_BIOS), as
// an untranslated extended key: 0, then on the next call these scan codes.
inline constexpr std::int16_t KEY_SCAN_F11 = 0x85;
inline constexpr std::int16_t KEY_SCAN_F12 = 0x86;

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

// Shows the cursor on the last row at column 1; the display is neither cleared nor refreshed; OK.
// In a terminal, the screen as it stands is shown and the terminal given back as it was found (its
// modes, its own screen, the cursor shown), so that what the program writes next appears as
// usual. The next key read (wgetch, or a key test) takes the terminal again and shows the display
// whole: endwin(); system("sh"); wrefresh(curscr); wgetch(win) is a shell-out.
std::int16_t endwin();

// A window of `lines` x `cols` at screen (begy, begx); 0 rows or columns reach to the screen's
// edge. Null when it would reach past the screen, when the origin is negative or a size below 1
// results, or when memory runs out. A new window is blank (0x0020) and wholly changed.
Window* newwin(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx);
// newwin without the 0-to-edge rule, with the creation flags given: null for what newwin refuses.
// WF_FULLSCREEN is kept only for a LINES x COLS window, and the change bits (WF_CHANGED,
// WF_TOUCHED) are the library's own: a new window is always wholly changed.
Window* alloc_window(std::int16_t lines, std::int16_t cols, std::int16_t begy, std::int16_t begx,
                     std::uint16_t flags);

// Releases a window made by newwin (or save_under, or alloc_window): OK, and the pointer is dead.
// ERR, nothing released, for curscr, newscr and stdscr, for null and for any pointer the library
// did not make or has released already. The display keeps showing the window's cells until
// something is refreshed over them. When the window was pending (wnoutrefresh), newscr takes its
// place: what was composed is still shown by the next doupdate, with the cursor where the window
// would have put it.
std::int16_t delwin(Window* win);

// Sets (on nonzero) or clears the bits of `mask` in the window's flags; OK. WF_FULLSCREEN says
// what the window is and is left as it was. The change bits stay true: setting WF_TOUCHED marks
// the whole window changed (as touchwin), clearing WF_CHANGED clears WF_TOUCHED too, and curscr
// keeps both.
std::int16_t set_window_flag(Window* win, std::int16_t on, std::uint16_t mask);

// Grows the change region to cover the rectangle with corners (y0, x0) and (y1, x1), in either
// order, cut to the window. A rectangle with no cell inside the window leaves the region as it
// was. A no-op on curscr, whose region is whole.
void touch_region(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1, std::int16_t x1);

// Marks the whole window changed; OK.
std::int16_t touchwin(Window* win);

// The cursor's visibility from now on: 0 hidden, 1 or 2 shown (both the adapter's one shape).
// Returns the visibility asked for before (1 at the start), or ERR (0) for any other value: as in
// curses, except that ERR is 0, so ERR reads as "was hidden". Hiding takes effect at once and keeps
// the cursor hidden after every refresh; showing takes effect at the next refresh of a window
// without WF_LEAVE or WF_NOCURSOR.
std::int16_t curs_set(int visibility);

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
// Copies the window's rectangle (corners in either order, cut to the window) into newscr.
void copy_to_newscr(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1,
                    std::int16_t x1);
void refresh_direct(Window* win, bool output);

// --- Window output ---

// Set the cursor, absolutely or by an offset; ERR and no move when outside the window.
std::int16_t wmove(Window* win, std::int16_t y, std::int16_t x);
std::int16_t wmove_relative(Window* win, std::int16_t dy, std::int16_t dx);
// Stores attrs | ch at the cursor, or acts on backspace, tab, newline and carriage return. ERR when
// output runs off the end of a window that may not scroll (the cursor stays on the last cell).
// A plain char is taken as its byte (0-255), so 'é' in code page 437 (0x82) is stored as 0x0082
// whether char is signed or not; other integers are taken as the whole cell.
std::int16_t waddch(Window* win, Cell ch);
inline std::int16_t waddch(Window* win, char ch) {
  return waddch(win, static_cast<Cell>(static_cast<unsigned char>(ch)));
}
inline std::int16_t waddch(Window* win, signed char ch) {
  return waddch(win, static_cast<Cell>(static_cast<unsigned char>(ch)));
}
template <class Integer>
std::int16_t waddch(Window* win, Integer ch) {
  return waddch(win, static_cast<Cell>(ch));
}
// waddch of every byte of a zero-terminated string; the result of the last waddch. An empty
// string writes nothing and returns OK; a null string gives ERR.
std::int16_t waddstr(Window* win, const char* str);
// waddstr of at most n bytes of the string (all of it when n is negative).
std::int16_t waddnstr(Window* win, const char* str, int n);
std::int16_t wclrtoeol(Window* win);  // blanks from the cursor to the end of its row; OK
std::int16_t wclrtobot(Window* win);  // blanks from the cursor to the end of the window; OK
std::int16_t werase(Window* win);     // blanks the window and homes the cursor; OK
// werase plus a request to clear the display: OK for a full-screen window, else ERR (still erased).
std::int16_t wclear(Window* win);
std::int16_t wdeleteln(Window* win);  // removes the cursor's row, the rows below move up; OK
// Scrolls the window (or its scrolling region) up one row; ERR when it lacks WF_SCROLL. Without
// WF_NOAUTO the display scrolls at once and both images follow.
std::int16_t scroll(Window* win);
std::int16_t line_feed(Window* win);
void rotate_lines(Window* win, std::int16_t top, std::int16_t bottom);

// wmove, then the output; ERR without output when the cursor cannot be placed.
std::int16_t mvwaddstr(Window* win, std::int16_t y, std::int16_t x, const char* str);
template <class Character>
std::int16_t mvwaddch(Window* win, std::int16_t y, std::int16_t x, Character ch) {
  if (wmove(win, y, x) == ERR) return ERR;
  return waddch(win, ch);
}

// --- Keyboard input ---

// Scan code to key code for extended keys; -1 where the key is not translated.
extern const std::int16_t key_table[133];
// One byte from the keyboard: the BIOS (IM_BIOS) or DOS character input; 0 then the scan code for
// an extended key.
std::int16_t read_byte();
// One key for the window: a character (1-255), a key code (above 0xFF), 0 (an untranslated extended
// key, whose scan code the next call returns; the NUL key; a failed echo), or -1 when no key waits
// on a WF_NODELAY window, and for a null window. With WF_MOUSE, once mouse_on has started the
// mouse, also KEY_MOUSE when a mouse event waits (getmouse takes it); the wait for a key then also
// ends at a press, a release or a wheel step.
std::int16_t wgetch(Window* win);

// --- The mouse ---

// A press or release of a mouse button, or a step of the wheel, at a screen cell.
struct MouseEvent {
  std::int16_t button;  // BUTTON_LEFT, BUTTON_RIGHT, BUTTON_MIDDLE, BUTTON_WHEEL_UP or _DOWN
  std::int16_t row;     // screen row and column (subtract begy and begx for a window's)
  std::int16_t column;
  std::int16_t pressed;  // 1 pressed, 0 released; a wheel step is a press with no release
};
inline constexpr std::int16_t BUTTON_LEFT = 1;
inline constexpr std::int16_t BUTTON_RIGHT = 2;
inline constexpr std::int16_t BUTTON_MIDDLE = 3;
inline constexpr std::int16_t BUTTON_WHEEL_UP = 4;
inline constexpr std::int16_t BUTTON_WHEEL_DOWN = 5;

// Starts the mouse: resets the driver (the pointer in the middle of the screen, no events waiting)
// and shows its pointer. Returns the number of buttons, 0 when there is no mouse, and then WF_MOUSE
// windows read only keys. In a terminal, mouse reporting is on from here to the program's end.
std::int16_t mouse_on();
// Hides the pointer and drops the events not taken; wgetch gives no KEY_MOUSE until mouse_on.
void mouse_off();
// Takes the oldest mouse event into `event`: OK, or ERR (event untouched) when none waits or
// `event` is null. Up to 16 events wait; more are lost until some are taken.
std::int16_t getmouse(MouseEvent* event);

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

// --- What a curses programmer reaches for ---
// Each is built on the operations above; a program that calls none of them links none of them.

// The cursor, the size and the place of a window into two variables, as curses' macros do (no &).
// A null window gives -1 for both.
inline std::int16_t getcury(const Window* win) { return win == nullptr ? -1 : win->cury; }
inline std::int16_t getcurx(const Window* win) { return win == nullptr ? -1 : win->curx; }
inline std::int16_t getmaxy(const Window* win) { return win == nullptr ? -1 : win->maxy; }
inline std::int16_t getmaxx(const Window* win) { return win == nullptr ? -1 : win->maxx; }
inline std::int16_t getbegy(const Window* win) { return win == nullptr ? -1 : win->begy; }
inline std::int16_t getbegx(const Window* win) { return win == nullptr ? -1 : win->begx; }
#define getyx(win, y, x) ((y) = ::wendril::getcury(win), (x) = ::wendril::getcurx(win))
#define getmaxyx(win, y, x) ((y) = ::wendril::getmaxy(win), (x) = ::wendril::getmaxx(win))
#define getbegyx(win, y, x) ((y) = ::wendril::getbegy(win), (x) = ::wendril::getbegx(win))

// The window's attrs, which output ORs into every character and blank it stores: wattron ORs
// `a` in, wattroff takes its bits out, wattrset replaces it. Colours are bits like any other:
// wattron(win, attr(YELLOW, BLUE)) over a red background ORs the two backgrounds together, so
// change colours with wattrset. wattr_get stores attrs in *attrs and 0 (there are no colour pairs)
// in *pair, each where not null; `opts` is not used. OK, or ERR for a null window.
std::int16_t wattron(Window* win, Cell a);
std::int16_t wattroff(Window* win, Cell a);
std::int16_t wattrset(Window* win, Cell a);
std::int16_t wattr_get(const Window* win, Cell* attrs, short* pair, void* opts);

// The code page 437 line and symbol glyphs under curses' names, as cells to give waddch, whline,
// wvline or box.
inline constexpr Cell ACS_HLINE = 0xC4;     // single horizontal line
inline constexpr Cell ACS_VLINE = 0xB3;     // single vertical line
inline constexpr Cell ACS_ULCORNER = 0xDA;  // corners of a single-line box
inline constexpr Cell ACS_URCORNER = 0xBF;
inline constexpr Cell ACS_LLCORNER = 0xC0;
inline constexpr Cell ACS_LRCORNER = 0xD9;
inline constexpr Cell ACS_LTEE = 0xC3;  // tees: the line they meet leaves to the right
inline constexpr Cell ACS_RTEE = 0xB4;  // to the left
inline constexpr Cell ACS_TTEE = 0xC2;  // downwards
inline constexpr Cell ACS_BTEE = 0xC1;  // upwards
inline constexpr Cell ACS_PLUS = 0xC5;  // crossing lines
inline constexpr Cell ACS_BLOCK = 0xDB;
inline constexpr Cell ACS_BOARD = 0xB0;    // light shade
inline constexpr Cell ACS_CKBOARD = 0xB1;  // medium shade
inline constexpr Cell ACS_DIAMOND = 0x04;
inline constexpr Cell ACS_BULLET = 0x07;
inline constexpr Cell ACS_DEGREE = 0xF8;
inline constexpr Cell ACS_PLMINUS = 0xF1;
inline constexpr Cell ACS_LEQUAL = 0xF3;
inline constexpr Cell ACS_GEQUAL = 0xF2;
inline constexpr Cell ACS_PI = 0xE3;
inline constexpr Cell ACS_STERLING = 0x9C;
inline constexpr Cell ACS_LARROW = 0x1B;
inline constexpr Cell ACS_RARROW = 0x1A;
inline constexpr Cell ACS_UARROW = 0x18;
inline constexpr Cell ACS_DARROW = 0x19;

// A line of up to n cells from the cursor, rightwards (whline) or downwards (wvline), stopping at
// the window's edge; each cell stored is attrs | ch, and ch 0 is ACS_HLINE or ACS_VLINE. The
// cursor does not move. OK (n below 1 draws nothing), ERR for a null window. The mv forms move
// first and draw nothing when the move fails.
std::int16_t whline(Window* win, Cell ch, int n);
std::int16_t wvline(Window* win, Cell ch, int n);
inline std::int16_t mvwhline(Window* win, std::int16_t y, std::int16_t x, Cell ch, int n) {
  return wmove(win, y, x) == ERR ? ERR : whline(win, ch, n);
}
inline std::int16_t mvwvline(Window* win, std::int16_t y, std::int16_t x, Cell ch, int n) {
  return wmove(win, y, x) == ERR ? ERR : wvline(win, ch, n);
}

// Editing in place; the cursor does not move and the scrolling region is not consulted. winsch
// stores attrs | ch at the cursor (every character as its glyph: none acts) and moves the rest of
// the row right, its last cell lost; wdelch removes the cursor's cell, the rest of the row moves
// left and a blank comes in at the right edge; winsertln puts a blank row at the cursor's row, the
// rows below move down and the last row is lost. OK, or ERR for a null window.
std::int16_t winsch(Window* win, Cell ch);
std::int16_t wdelch(Window* win);
std::int16_t winsertln(Window* win);

// Scrolls the window's scrolling region (the whole window when none is set, scrbot 0) up by n rows
// (n > 0) or down by -n rows (n < 0); the rows that come free are blank. ERR, nothing changed,
// when the window lacks WF_SCROLL; OK otherwise (n 0 does nothing). The cursor does not move. As
// with scroll: without WF_NOAUTO the window is refreshed, the display's rows are moved through the
// BIOS and both images follow, so only the new rows are written by the next refresh (and a
// terminal is sent a shift of the rows it shows, not the rows again); with WF_NOAUTO only the
// window changes.
std::int16_t wscrl(Window* win, int n);

// Reads a line into str: each character typed (0x20-0xFF, code page 437) is stored and echoed at
// the cursor, Backspace (or Ctrl-Backspace) takes the last one back, Enter ends the line and is
// not stored. At most n characters are taken (str must hold n + 1 bytes); a character beyond that,
// or one the window has no room to echo, is refused with a beep. Other keys are ignored. The window
// is refreshed before the first key and after each change unless it has WF_NOAUTO; IM_ECHO is off
// while the line is read. OK when Enter ended the line; ERR for a null window or string, or a
// negative n (nothing read), and on a WF_NODELAY window when no key waits (str holds what was
// typed so far).
std::int16_t wgetnstr(Window* win, char* str, int n);
// The same into an array, taking as many characters as it has room for. There is no form for a
// bare pointer: it would not say how much room there is.
template <std::size_t N>
std::int16_t wgetstr(Window* win, char (&str)[N]) {
  static_assert(N > 0, "room for the terminating zero");
  return wgetnstr(win, str, static_cast<int>(N - 1));
}

// Sleeps for ms milliseconds (the display stays as it is); OK, or ERR for a negative ms.
std::int16_t napms(int ms);
// Sounds the bell (the BIOS teletype's BEL: the PC speaker, or the terminal's bell); OK.
std::int16_t beep();
// Throws away every key typed and not yet read, and a scan code held for the next wgetch; OK.
std::int16_t flushinp();
// Pushes back one key (a character 1-255 or a key code) for the next wgetch on any window, which
// returns it as it would a held scan code (newline translation and echo included). ERR when a key
// or scan code is already waiting there, for 0 or a negative value, and for a key code above 0xFF
// while input_mode has IM_ECHO (it would be echoed as a character).
std::int16_t ungetch(int ch);

// --- Text in UTF-8 ---

// waddch of the code page 437 character of every code point of a UTF-8 string; a code point with
// no glyph there, and every malformed byte, becomes '?'. The string is read up to its terminating
// zero and never past it. The result of the last waddch (OK for an empty string, ERR for a null
// window or string); the mv form moves first and writes nothing when the move fails.
std::int16_t waddstr_utf8(Window* win, const char* str);
std::int16_t mvwaddstr_utf8(Window* win, std::int16_t y, std::int16_t x, const char* str);
// The UTF-8 of the character of a key that wgetch returned (1-255, code page 437), for printing
// after endwin: "\xC3\xA9" for 0x82 (é); an empty string for a key code above 0xFF, 0 or -1.
const char* key_utf8(int key);

// --- The forms on stdscr, each the w operation on stdscr with its result ---

inline std::int16_t refresh() { return wrefresh(stdscr); }
inline std::int16_t move(std::int16_t y, std::int16_t x) { return wmove(stdscr, y, x); }
template <class Character>
std::int16_t addch(Character ch) {
  return waddch(stdscr, ch);
}
inline std::int16_t addstr(const char* str) { return waddstr(stdscr, str); }
inline std::int16_t getch() { return wgetch(stdscr); }
inline std::int16_t clear() { return wclear(stdscr); }
inline std::int16_t erase() { return werase(stdscr); }
inline std::int16_t clrtoeol() { return wclrtoeol(stdscr); }
template <class Character>
std::int16_t mvaddch(std::int16_t y, std::int16_t x, Character ch) {
  return mvwaddch(stdscr, y, x, ch);
}
inline std::int16_t mvaddstr(std::int16_t y, std::int16_t x, const char* str) {
  return mvwaddstr(stdscr, y, x, str);
}
inline std::int16_t attron(Cell a) { return wattron(stdscr, a); }
inline std::int16_t attroff(Cell a) { return wattroff(stdscr, a); }
inline std::int16_t attrset(Cell a) { return wattrset(stdscr, a); }
inline std::int16_t hline(Cell ch, int n) { return whline(stdscr, ch, n); }
inline std::int16_t vline(Cell ch, int n) { return wvline(stdscr, ch, n); }
inline std::int16_t mvhline(std::int16_t y, std::int16_t x, Cell ch, int n) {
  return mvwhline(stdscr, y, x, ch, n);
}
inline std::int16_t mvvline(std::int16_t y, std::int16_t x, Cell ch, int n) {
  return mvwvline(stdscr, y, x, ch, n);
}
inline std::int16_t insch(Cell ch) { return winsch(stdscr, ch); }
inline std::int16_t delch() { return wdelch(stdscr); }
inline std::int16_t insertln() { return winsertln(stdscr); }
inline std::int16_t deleteln() { return wdeleteln(stdscr); }
inline std::int16_t scrl(int n) { return wscrl(stdscr, n); }
inline std::int16_t getnstr(char* str, int n) { return wgetnstr(stdscr, str, n); }
template <std::size_t N>
std::int16_t getstr(char (&str)[N]) {
  return wgetstr(stdscr, str);
}
inline std::int16_t addstr_utf8(const char* str) { return waddstr_utf8(stdscr, str); }
inline std::int16_t mvaddstr_utf8(std::int16_t y, std::int16_t x, const char* str) {
  return mvwaddstr_utf8(stdscr, y, x, str);
}

}  // namespace wendril
