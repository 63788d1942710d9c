#include "probes.h"

namespace wendril::probes {
namespace {

struct Probe {
  ProbeMachine& machine;

  pc::Regs call(const char* name, std::uint8_t number, pc::Regs r) {
    const std::uint8_t function = r.ah;
    switch (number) {
      case 0x10:
        pc::int10(r);
        break;
      case 0x16:
        pc::int16(r);
        break;
      default:
        pc::int21(r);
        break;
    }
    const bool flags = (number == 0x16 && (function == 0x01 || function == 0x11)) ||
                       (number == 0x21 && function == 0x0C);
    machine.record(name, r, flags);
    return r;
  }

  static pc::Regs regs(std::uint8_t ah, std::uint8_t al = 0, std::uint8_t bh = 0,
                       std::uint8_t bl = 0, std::uint8_t ch = 0, std::uint8_t cl = 0,
                       std::uint8_t dh = 0, std::uint8_t dl = 0) {
    pc::Regs r;
    r.ah = ah;
    r.al = al;
    r.bh = bh;
    r.bl = bl;
    r.ch = ch;
    r.cl = cl;
    r.dh = dh;
    r.dl = dl;
    return r;
  }

  void set_shape(const char* name, std::uint8_t start, std::uint8_t end) {
    call(name, 0x10, regs(0x01, 0, 0, 0, start, end));
  }
  void set_cursor(const char* name, std::uint8_t row, std::uint8_t column, std::uint8_t page = 0) {
    call(name, 0x10, regs(0x02, 0, page, 0, 0, 0, row, column));
  }
  void read_cursor(const char* name, std::uint8_t page = 0) {
    call(name, 0x10, regs(0x03, 0, page));
  }
  void write(const char* name, std::uint8_t character, std::uint8_t attribute,
             std::uint16_t count) {
    call(name, 0x10,
         regs(0x09, character, 0, attribute, static_cast<std::uint8_t>(count >> 8),
              static_cast<std::uint8_t>(count & 0xFF)));
  }
  void scroll(const char* name, std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
              std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
    call(name, 0x10, regs(0x06, lines, attribute, 0, top, left, bottom, right));
  }
  // A word of display memory past the end of page 0, where some writes may land.
  void peek_colour(const char* name, std::uint16_t offset) {
    pc::Regs r;
    r.set_ax(pc::peek16(pc::kColourSegment, offset));
    machine.record(name, r, false);
  }
  void push(std::uint16_t word) { machine.push_key(word); }

  void video() {
    call("0Fh mode", 0x10, regs(0x0F));
    set_shape("01h shape 6-7", 6, 7);
    set_cursor("02h (0,0)", 0, 0);
    scroll("06h blank the screen", 0, 0x07, 0, 0, 24, 79);
    read_cursor("03h after the blank");

    struct Shape {
      const char* name;
      std::uint8_t start, end;
    };
    constexpr Shape kShapes[] = {{"01h hidden 20h-0", 0x20, 0x00},
                                 {"01h block 0-7", 0x00, 0x07},
                                 {"01h start after end 0Eh-0Ch", 0x0E, 0x0C},
                                 {"01h 1Fh-1Fh", 0x1F, 0x1F},
                                 {"01h back to 6-7", 0x06, 0x07}};
    for (const Shape& s : kShapes) {
      set_shape(s.name, s.start, s.end);
      read_cursor("03h shape read back");
    }

    struct Place {
      const char* name;
      std::uint8_t row, column;
    };
    constexpr Place kPlaces[] = {{"02h (0,0)", 0, 0},      {"02h (24,79)", 24, 79},
                                 {"02h (12,40)", 12, 40},  {"02h row 25", 25, 0},
                                 {"02h column 80", 0, 80}, {"02h (255,255)", 255, 255},
                                 {"02h (24,0)", 24, 0}};
    for (const Place& p : kPlaces) {
      set_cursor(p.name, p.row, p.column);
      read_cursor("03h place read back");
    }
    set_cursor("02h page 1 (3,4)", 3, 4, 1);
    read_cursor("03h page 0 after page 1 was set");
    read_cursor("03h page 1", 1);

    set_cursor("02h (1,0)", 1, 0);
    write("09h A once", 'A', 0x1E, 1);
    read_cursor("03h after 09h: the cursor stays");
    set_cursor("02h (2,78)", 2, 78);
    write("09h B 4 times from (2,78)", 'B', 0x2F, 4);
    set_cursor("02h (3,0)", 3, 0);
    write("09h bell", 0x07, 0x07, 1);
    set_cursor("02h (3,1)", 3, 1);
    write("09h line feed", 0x0A, 0x07, 1);
    set_cursor("02h (3,2)", 3, 2);
    write("09h carriage return", 0x0D, 0x07, 1);
    set_cursor("02h (3,3)", 3, 3);
    write("09h backspace", 0x08, 0x07, 1);
    set_cursor("02h (4,10)", 4, 10);
    write("09h 0 with attribute 0", 0x00, 0x00, 3);
    read_cursor("03h after 09h x3");

    // Rows 6-14: a character of their own across the whole row, for the scrolls.
    for (std::uint8_t row = 6; row <= 14; ++row) {
      set_cursor("02h start of a filled row", row, 0);
      write("09h fill a row", static_cast<std::uint8_t>('a' + row - 6),
            static_cast<std::uint8_t>(0x10 + row), 80);
    }
    scroll("06h 1 line (6,2)-(9,10)", 1, 0x1F, 6, 2, 9, 10);
    scroll("06h 2 lines (10,0)-(12,79)", 2, 0x2E, 10, 0, 12, 79);
    scroll("06h blank (11,70)-(12,79)", 0, 0x4F, 11, 70, 12, 79);
    scroll("06h past the screen (20,75)-(30,90)", 1, 0x5A, 20, 75, 30, 90);
    scroll("06h top below bottom (9,0)-(7,79)", 1, 0x6B, 9, 0, 7, 79);
    scroll("06h left right of right (13,50)-(14,40)", 1, 0x7C, 13, 50, 14, 40);
    read_cursor("03h after the scrolls: the cursor stays");

    // Writes that run past the end of the screen.
    set_cursor("02h (24,78)", 24, 78);
    write("09h C 3 times from (24,78)", 'C', 0x4E, 3);
    peek_colour("memory at 4000 after (24,78) x3", 4000);
    set_cursor("02h row 25 for a write", 25, 0);
    write("09h D at row 25", 'D', 0x5F, 1);
    peek_colour("memory at 4000 after a write at row 25", 4000);
    peek_colour("memory at 4002", 4002);

    call("0Fh mode at the end", 0x10, regs(0x0F));
    set_cursor("02h (24,1)", 24, 1);
    set_shape("01h 6-7", 6, 7);
  }

  // Keys as an enhanced keyboard's BIOS stores them, ordinary and enhanced-only ones mixed.
  static constexpr std::uint16_t kStoredKeys[] = {
      0x1E61,  // a
      0x48E0,  // grey Up
      0x8500,  // F11
      0x1AF0,  // Alt-[ (a fill-in)
      0xE00D,  // keypad Enter
      0xE02F,  // keypad /
      0x4CF0,  // keypad 5 without NumLock (a fill-in)
      0x0300,  // Ctrl-2
      0x00E0,  // Alt + keypad 224
      0x011B,  // Esc
      0x8DE0,  // Ctrl + grey Up
      0x47E0,  // grey Home
      0x2C1A,  // Ctrl-Z
      0x3920,  // Space
      0x00F0,  // Alt + keypad 240: a character, not a fill-in
  };

  void push_keys() {
    for (std::uint16_t word : kStoredKeys) push(word);
  }

  void bios_keyboard() {
    call("16h 01h with nothing typed", 0x16, regs(0x01));
    push_keys();
    for (int i = 0; i < 20; ++i) {
      const pc::Regs peeked = call("16h 01h peek", 0x16, regs(0x01));
      if (peeked.zf) break;
      call("16h 00h read", 0x16, regs(0x00));
    }
    call("16h 01h when all are read", 0x16, regs(0x01));

    // The buffer's capacity: 16 keys offered, as many read back as it kept.
    for (std::uint16_t i = 0; i < 16; ++i) push(static_cast<std::uint16_t>(0x1E61 + i));
    for (int i = 0; i < 20; ++i) {
      const pc::Regs peeked = call("16h 01h after 16 keys", 0x16, regs(0x01));
      if (peeked.zf) break;
      call("16h 00h after 16 keys", 0x16, regs(0x00));
    }
  }

  // The enhanced read and peek (int 16h 10h/11h): every stored word, the fill-ins' F0h taken as 0
  // (but not with scan 0), the grey keys' E0h kept.
  void enhanced_keyboard() {
    call("16h 11h with nothing typed", 0x16, regs(0x11));
    push_keys();
    for (int i = 0; i < 20; ++i) {
      const pc::Regs peeked = call("16h 11h peek", 0x16, regs(0x11));
      if (peeked.zf) break;
      call("16h 10h read", 0x16, regs(0x10));
    }
    call("16h 11h when all are read", 0x16, regs(0x11));
  }

  void store(const char* name, std::uint16_t word) {
    call(name, 0x16,
         regs(0x05, 0, 0, 0, static_cast<std::uint8_t>(word >> 8),
              static_cast<std::uint8_t>(word & 0xFF)));
  }

  // The keystroke store (int 16h 05h) itself: AL 0 while the buffer has room, 1 once it holds
  // its 15 words; each word kept as given, to be read by whichever read comes.
  void store_keys() {
    for (std::uint16_t i = 0; i < 17; ++i) {
      store("16h 05h into a buffer filling up", static_cast<std::uint16_t>(0x1E61 + i));
    }
    call("16h 11h the first stored", 0x16, regs(0x11));
    call("16h 10h read one", 0x16, regs(0x10));
    store("16h 05h with one taken out", 0x2C7A);
    store("16h 05h full again", 0x2D78);
    for (int i = 0; i < 20; ++i) {
      const pc::Regs peeked = call("16h 11h after filling", 0x16, regs(0x11));
      if (peeked.zf) break;
      call("16h 10h after filling", 0x16, regs(0x10));
    }
    // Words an 84-key read drops, stored by a program, are dropped by 00h/01h all the same.
    store("16h 05h F11", 0x8500);
    store("16h 05h Alt-[ fill-in", 0x1AF0);
    store("16h 05h Ctrl + grey Up", 0x8DE0);
    store("16h 05h b", 0x3062);
    call("16h 01h skips to the b", 0x16, regs(0x01));
    call("16h 00h reads the b", 0x16, regs(0x00));
    call("16h 01h then nothing", 0x16, regs(0x01));
    // The same words through the enhanced read, and words with scan 0.
    store("16h 05h F11", 0x8500);
    store("16h 05h Alt-[ fill-in", 0x1AF0);
    store("16h 05h scan 0 with F0h", 0x00F0);
    store("16h 05h scan 0 with E0h", 0x00E0);
    store("16h 05h word 0", 0x0000);
    for (int i = 0; i < 20; ++i) {
      const pc::Regs peeked = call("16h 11h stored words", 0x16, regs(0x11));
      if (peeked.zf) break;
      call("16h 10h stored words", 0x16, regs(0x10));
    }
  }

  void dos_console() {
    call("21h 0Bh with nothing typed", 0x21, regs(0x0B));
    push_keys();
    for (int i = 0; i < 40; ++i) {
      const pc::Regs status = call("21h 0Bh status", 0x21, regs(0x0B));
      if (status.al == 0) break;
      call("21h 08h read", 0x21, regs(0x08));
    }
    push(0x1E61);
    push(0x3B00);  // F1
    call("21h 08h first byte of a", 0x21, regs(0x08));
    call("21h 08h first byte of F1", 0x21, regs(0x08));
    // The flush also drops the scan code that DOS holds for F1.
    call("21h 0Ch flush then 06h FFh", 0x21, regs(0x0C, 0x06, 0, 0, 0, 0, 0, 0xFF));
    call("21h 0Bh after the flush", 0x21, regs(0x0B));
    push(0x1071);
    call("21h 0Ch flush drops a typed key", 0x21, regs(0x0C, 0x06, 0, 0, 0, 0, 0, 0xFF));
    call("21h 0Bh after flushing a key", 0x21, regs(0x0B));
  }
};

}  // namespace

void run_departure_probes(ProbeMachine& machine) {
  Probe probe{machine};
  probe.set_cursor("02h (0,0)", 0, 0);
  probe.scroll("06h blank the screen", 0, 0x07, 0, 0, 24, 79);
  for (std::uint8_t row = 0; row < 25; ++row) {
    probe.set_cursor("02h start of a row", row, 0);
    probe.write("09h fill a row", static_cast<std::uint8_t>('A' + row), 0x17, 80);
  }
  probe.scroll("06h 5 lines of the 3 of (10,20)-(12,30)", 5, 0x3D, 10, 20, 12, 30);
  probe.set_cursor("02h (24,1)", 24, 1);
}

void run_probes(ProbeMachine& machine) {
  Probe probe{machine};
  probe.video();
  probe.bios_keyboard();
  probe.dos_console();
  probe.enhanced_keyboard();
  probe.store_keys();
}

}  // namespace wendril::probes
