// Keyboard input: one key for a window, the PC way.
//
// An ordinary key arrives as its character; an extended key (function, cursor or Alt key) as a zero
// byte and then its scan code. wgetch turns the pair into one key code through key_table when the
// window asks for it, and otherwise hands the zero and then the scan code to its caller in two
// calls, holding the scan code in pending_key in between.
#include "mouse_wait.h"
#include "wendril/adapter.h"
#include "wendril/pc_services.h"
#include "wendril/screen.h"

namespace wendril {
namespace {

// An Alt letter or digit as an 8-bit character: the key's character with bit 7 set.
constexpr std::int16_t alt(char c) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(c) | 0x80);
}

constexpr std::int16_t kNone = -1;
constexpr std::uint8_t kDosCharacterInput = 0x08;  // int 21h: wait for a character, no echo
constexpr int kCarriageReturn = 0x0D;
constexpr int kNewline = 0x0A;

// Key codes below 0x100 are Alt characters, which WF_META asks for; key codes above are named
// keys, which WF_KEYPAD asks for. 0 (the NUL key) is always taken.
bool accepted(std::int16_t key, std::uint16_t flags) {
  if (key == 0) return true;
  if (key > 0 && key < 0x100) return (flags & WF_META) != 0;
  if (key > 0x100) return (flags & WF_KEYPAD) != 0;
  return false;
}

}  // namespace

// Indexed by scan code, eight codes a row. The scan codes are those of the PC keyboard: the Alt
// letters follow the key rows (Q-P, A-L, Z-M), Alt on the top row adds 0x76 to the key's scan code.
constexpr std::int16_t key_table[133] = {
    // 0x00: Ctrl-2 gives the NUL character as an extended key
    kNone, kNone, kNone, 0, kNone, kNone, kNone, kNone,
    // 0x08: Shift-Tab
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, KEY_BTAB,
    // 0x10: Alt-Q W E R T Y U I
    alt('q'), alt('w'), alt('e'), alt('r'), alt('t'), alt('y'), alt('u'), alt('i'),
    // 0x18: Alt-O P, then Alt-A S
    alt('o'), alt('p'), kNone, kNone, kNone, kNone, alt('a'), alt('s'),
    // 0x20: Alt-D F G H J K L
    alt('d'), alt('f'), alt('g'), alt('h'), alt('j'), alt('k'), alt('l'), kNone,
    // 0x28: Alt-Z X C V
    kNone, kNone, kNone, kNone, alt('z'), alt('x'), alt('c'), alt('v'),
    // 0x30: Alt-B N M
    alt('b'), alt('n'), alt('m'), kNone, kNone, kNone, kNone, kNone,
    // 0x38: F1-F5
    kNone, kNone, kNone, KEY_F(1), KEY_F(2), KEY_F(3), KEY_F(4), KEY_F(5),
    // 0x40: F6-F10, Home
    KEY_F(6), KEY_F(7), KEY_F(8), KEY_F(9), KEY_F(10), kNone, kNone, KEY_HOME,
    // 0x48: the cursor block; 0x4C is keypad 5 and 0x4A, 0x4E the grey minus and plus
    KEY_UP, KEY_PPAGE, kNone, KEY_LEFT, kNone, KEY_RIGHT, kNone, KEY_END,
    // 0x50: Down, PgDn, Ins, Del, Shift-F1-F4
    KEY_DOWN, KEY_NPAGE, KEY_IC, KEY_DC, KEY_F(11), KEY_F(12), KEY_F(13), KEY_F(14),
    // 0x58: Shift-F5-F10, Ctrl-F1 F2
    KEY_F(15), KEY_F(16), KEY_F(17), KEY_F(18), KEY_F(19), KEY_F(20), KEY_F(21), KEY_F(22),
    // 0x60: Ctrl-F3-F10
    KEY_F(23), KEY_F(24), KEY_F(25), KEY_F(26), KEY_F(27), KEY_F(28), KEY_F(29), KEY_F(30),
    // 0x68: Alt-F1-F8
    KEY_F(31), KEY_F(32), KEY_F(33), KEY_F(34), KEY_F(35), KEY_F(36), KEY_F(37), KEY_F(38),
    // 0x70: Alt-F9 F10, Ctrl-PrtSc Left Right End PgDn Home
    KEY_F(39), KEY_F(40), KEY_CTL_PRTSC, KEY_CTL_LEFT, KEY_CTL_RIGHT, KEY_CTL_END, KEY_CTL_PGDN,
    KEY_CTL_HOME,
    // 0x78: Alt-1-8
    alt('1'), alt('2'), alt('3'), alt('4'), alt('5'), alt('6'), alt('7'), alt('8'),
    // 0x80: Alt-9 0 minus equals, Ctrl-PgUp
    alt('9'), alt('0'), alt('-'), alt('='), KEY_CTL_PGUP};
// A missing or extra entry above would shift every later code, so the last one is pinned.
static_assert(key_table[0x84] == KEY_CTL_PGUP && key_table[0x83] == alt('='));

std::int16_t read_byte() {
  if ((input_mode & IM_BIOS) != 0) return static_cast<std::int16_t>(kbd_read() & 0xFF);
  pc::Regs regs;
  regs.ah = kDosCharacterInput;
  pc::int21(regs);
  return regs.al;
}

std::int16_t wgetch(Window* win) {
  if (win == nullptr) return -1;
  std::int16_t c = 0;
  if (pending_key != 0) {
    // The second half of an extended key read earlier, on this window or another: no keyboard.
    c = static_cast<std::int16_t>(pending_key);
    pending_key = 0;
  } else {
    if ((win->flags & WF_MOUSE) != 0 && detail::mouse_wait != nullptr) {
      // Returns only once a key waits, when it gives no mouse event and no -1.
      const std::int16_t waited = detail::mouse_wait(win);
      if (waited != 0) return waited;
    } else if ((win->flags & WF_NODELAY) != 0 && kbd_ready() == 0) {
      return -1;
    }
    c = read_byte();
    if (c == 0) {
      const std::int16_t scan = read_byte();
      if ((win->flags & (WF_KEYPAD | WF_META)) == 0) {
        pending_key = static_cast<std::uint16_t>(scan);
        return 0;
      }
      const std::int16_t key = scan < 133 ? key_table[scan] : kNone;
      if (accepted(key, win->flags)) return key;
      pending_key = static_cast<std::uint16_t>(scan);
      return 0;
    }
  }
  if ((input_mode & IM_NONL) == 0 && c == kCarriageReturn) c = kNewline;
  if ((input_mode & IM_ECHO) != 0) {
    if (waddch(win, static_cast<Cell>(c)) == ERR) return 0;
    if ((win->flags & WF_NOAUTO) == 0) wrefresh(win);
  }
  return c;
}

}  // namespace wendril
