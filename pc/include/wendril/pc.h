// The stand-in PC: one machine, like the hardware, with display memory, the BIOS video and keyboard
// services and the DOS console services. Programs reach it only through the service calls of
// wendril/pc_services.h, with registers as on the PC; the machine reaches the world through a Host.
// What is declared here only the stand-in has.
//
// Error policy: the machine never fails. A store outside display memory, or into the segment of the
// adapter that is not fitted, is lost, as on the hardware; a service function that does not exist
// leaves the registers as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wendril/pc_services.h"
#include "wendril/terminal/picture.h"

namespace wendril::pc {

// The BIOS type-ahead buffer: 16 words in a ring whose head and tail are equal only when it is
// empty, so it holds 15 keys.
class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] bool full() const { return count_ == kCapacity; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] std::size_t room() const { return kCapacity - count_; }
  // Stores a word; a full buffer drops it (the PC beeps). Returns whether it was stored.
  bool push(std::uint16_t word);
  [[nodiscard]] std::uint16_t front() const { return words_[head_]; }
  // Takes the oldest word; an empty buffer gives 0 and stays empty.
  std::uint16_t pop();
  void clear() { head_ = count_ = 0; }

 private:
  std::uint16_t words_[kCapacity] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// Counters of what the program asked of the machine, for tests and benchmarks. Direct output and
// BIOS output are counted apart: cells_stored counts only poke16 stores, never the cells that a
// BIOS write, scroll or blank changes.
struct Counters {
  std::uint64_t cells_stored = 0;      // poke16 stores that reached the fitted adapter's memory
  std::uint64_t bios_writes = 0;       // int 10h 09h calls for page 0
  std::uint64_t cursor_calls = 0;      // int 10h 01h, 02h and 03h calls (any page)
  std::uint64_t scrolls = 0;           // int 10h 06h and 07h calls with AL > 0
  std::uint64_t clears = 0;            // int 10h 06h and 07h calls with AL = 0
  std::uint64_t keyboard_queries = 0;  // int 16h 00h/01h and int 21h 08h/0Bh/0Ch calls
  std::uint64_t bells = 0;             // BEL written by the teletype (int 10h 0Eh, AL 07h)
};

// One cell output, for tests that say exactly which cells a program wrote and how.
struct StoreEvent {
  enum class Kind : std::uint8_t {
    kStore,      // a poke16 that reached the fitted memory: `offset` is the store's offset
    kBiosWrite,  // an int 10h 09h call for page 0: `offset` is the cursor's cell on page 0,
                 // (row * 80 + column) * 2, `count` is CX as asked (the row's end still stops it)
  };
  Kind kind = Kind::kStore;
  std::uint16_t offset = 0;  // bytes from the start of display memory
  std::uint16_t cell = 0;    // character low, attribute high
  std::uint16_t count = 1;
  [[nodiscard]] int row() const { return offset / 2 / terminal::kColumns; }
  [[nodiscard]] int column() const { return offset / 2 % terminal::kColumns; }
  friend bool operator==(const StoreEvent&, const StoreEvent&) = default;
};

// Appends every cell output from now on to `log` (nullptr stops it; off at power-on). The log is
// the caller's, and must outlive the logging.
void set_store_log(std::vector<StoreEvent>* log);

// What the mouse did, as the host has it from its world: the buttons held now (bit 0 left, 1 right,
// 2 middle), the cell the pointer is on (a place off the 80 x 25 screen is taken as the nearest
// cell on it), and the wheel's steps since the last report (down the page positive).
struct MouseReport {
  std::uint8_t buttons = 0;
  int row = 0;
  int column = 0;
  int wheel = 0;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// The host hands a mouse report to the driver (int 33h): the pointer moves there (within the
// ranges the program set), the presses and releases against the last report are counted, the
// motion goes into the motion counters.
void feed_mouse(const MouseReport& report);

// Whether a program has reset the mouse driver (int 33h 00h) since power-on: until then no program
// has asked for the mouse, and a host need not ask its world for mouse reports.
[[nodiscard]] bool mouse_driver_reset();

// Whether the machine has a mouse driver loaded (from power-on it has). Without one int 33h leaves
// the registers as they were, as the bare vector DOS leaves for it does: a reset gives AX 0, which
// a program takes as no mouse.
void load_mouse_driver(bool loaded);

// What connects the machine to the world. The machine calls it; it never calls the program.
class Host {
 public:
  virtual ~Host() = default;
  // Called once at the start of every keyboard service the program calls (read, peek, status,
  // flush): the moment the world must be shown the display. (int 16h 00h calls it again, with
  // `block`, only when the host handed over nothing but keys that it drops.) The host moves the
  // keys it has into `buffer` while it has room. With `block`, the program is about to wait for a
  // key: the host shows the current display and returns only once `buffer` holds at least one word.
  virtual void service_keyboard(KeyBuffer& buffer, bool block) = 0;
  // The DOS flush: throw away what the user has typed that the host has not handed over yet.
  virtual void discard_typeahead() = 0;
  // Ctrl-C or Ctrl-Break read through DOS character input: the break handling, which ends the
  // program (a terminal host restores the terminal and exits with status 130).
  virtual void break_program() = 0;
  // The program is done with the screen for now (give_back_console, called by endwin): give back
  // what the host took from the world (a terminal: its modes and its screen) until the next
  // keyboard service, which takes it again and shows the display whole. A host that took nothing
  // does nothing.
  virtual void give_back() {}
  // What the display shows has changed since the host last began a frame (begin_frame): called
  // once for the first such change, on the program's thread, from inside the store or service
  // that made it. A host that keeps a terminal live shows the display within a frame of it; it
  // must not call the machine from here.
  virtual void frame_due() {}

  // The teletype wrote BEL (int 10h 0Eh, AL 07h): where a PC sounds its speaker, the host rings the
  // world's bell. A host without one does nothing.
  virtual void ring_bell() {}

  // The mouse, for a host that has one (the defaults: a world without a mouse). service_mouse is
  // called at the start of every mouse service that reads the mouse (int 33h 00h, 03h, 05h, 06h,
  // 0Bh): the host hands over what its world has sent, in order, the keys into `buffer` while it
  // has room and the mouse reports through feed_mouse, never waiting. wait_for_input is the
  // program's idle call (int 2Fh 1680h): it returns once `buffer` holds a key or a mouse report has
  // been handed over, showing the display before it waits.
  virtual void service_mouse(KeyBuffer& buffer) { (void)buffer; }
  virtual void wait_for_input(KeyBuffer& buffer) { service_keyboard(buffer, true); }
};

// The machine's fitted display: mode 3 (colour, memory at 0xB800) or 7 (monochrome, 0xB000); any
// other value fits the colour adapter (mode 3). The host decides it before the program's first
// service call; it is never changed afterwards. Only which board answers changes: display memory
// and the cursor stay as they were (power_on is the full reset).
void set_video_mode(std::uint8_t mode);
[[nodiscard]] std::uint8_t video_mode();

// The host in charge. With none installed, the first service call installs the terminal host,
// which refuses to start (message and exit status 1) when standard input or output is no terminal.
void install_host(std::unique_ptr<Host> host);
[[nodiscard]] Host& host();
[[nodiscard]] bool host_installed();

// Builds the terminal host; defined by the terminal host's own file.
[[nodiscard]] std::unique_ptr<Host> make_terminal_host();

// Rows of page 0 as bits: bit r for row r.
using RowMask = std::uint32_t;
inline constexpr RowMask kAllRows = terminal::kEveryRow;

// What the display shows now: page 0 of the fitted adapter's memory, the mode and the cursor.
[[nodiscard]] terminal::Picture snapshot();
// The same, into `picture`: for a caller that takes a picture often. With `rows`, only those rows
// of cells are copied (the mode and the cursor always are): for a host that keeps its picture and
// copies only the rows take_changed_rows gave it.
void snapshot_into(terminal::Picture& picture, RowMask rows = kAllRows);

// The rows of page 0 whose cells may have changed since the last call (every row at power-on and
// after a change of video mode), and from now on none: a host that presents only these rows of a
// picture taken after begin_frame misses no change. A row may be given whose cells ended as they
// were. Either thread may call it, the one that presents.
[[nodiscard]] RowMask take_changed_rows();

// The start of a host's picture of the display: from now on the next change asks for a frame
// again (Host::frame_due). Returns display_generation() as of the picture about to be taken,
// which holds every change counted up to it.
std::uint64_t begin_frame();
// What the display shows, taken on a thread other than the program's while the program may be
// storing: each cell as it was or as it became at that moment, never a data race. Slower than
// snapshot_into, which only the program's own thread may call.
void snapshot_concurrently(terminal::Picture& picture, RowMask rows = kAllRows);

// A count that moves on whenever what snapshot() returns may have changed: a store that changes
// page 0, a BIOS write, scroll or blank, a cursor shape or place that differs, a change of video
// mode, power_on. While it stays the same, so does the picture, so a host that showed the picture
// need not look again.
[[nodiscard]] std::uint64_t display_generation();

[[nodiscard]] const Counters& counters();
void reset_counters();

// The machine as at power-on, with the given display mode: display memory blank (0x0720), the
// cursor at (0, 0) with the adapter's usual shape (lines 6-7 colour, 11-12 monochrome), an empty
// keyboard buffer, no DOS scan code held, counters at zero, the store log off. Any mode other than
// 7 is mode 3. The installed host stays.
void power_on(std::uint8_t mode);

}  // namespace wendril::pc
