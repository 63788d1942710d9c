// The key viewer: shows, for every key pressed, the word the PC's BIOS gives for it and what wgetch
// makes of it. A way to see what a terminal sends for a key once it has become a PC key.
//
// Built on the public headers only. Keys are read with kbd_read, so that the whole BIOS word
// (scan code and character) is seen and Ctrl-C is an ordinary key; the wgetch column applies
// key_table as wgetch does for a window with WF_KEYPAD and WF_META.
#include <wendril/adapter.h>
#include <wendril/screen.h>

#include <cstdint>
#include <iterator>

namespace {

using wendril::Window;

constexpr std::uint16_t kEscWord = 0x011B;
constexpr std::int16_t kLogTop = 8;
constexpr std::int16_t kLogRows = 15;

constexpr const char* kExplanation[] = {
    "Each key is read with kbd_read, the BIOS keyboard service (int 16h, 00h);",
    "keys an 84-key keyboard lacks (F11, F12, Alt-Enter, ...) give no word there.",
    "word:   the scan code in the high byte, the character in the low byte.",
    "char:   the character of the word; blank for 00, which marks an extended key.",
    "wgetch: what wgetch returns on a window with WF_KEYPAD and WF_META: the key",
    "        code from key_table, or 0 and then the scan code when it has none.",
};

struct KeyName {
  std::int16_t code;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {wendril::KEY_DOWN, "KEY_DOWN"},
    {wendril::KEY_UP, "KEY_UP"},
    {wendril::KEY_LEFT, "KEY_LEFT"},
    {wendril::KEY_RIGHT, "KEY_RIGHT"},
    {wendril::KEY_HOME, "KEY_HOME"},
    {wendril::KEY_DC, "KEY_DC"},
    {wendril::KEY_IC, "KEY_IC"},
    {wendril::KEY_NPAGE, "KEY_NPAGE"},
    {wendril::KEY_PPAGE, "KEY_PPAGE"},
    {wendril::KEY_BTAB, "KEY_BTAB"},
    {wendril::KEY_END, "KEY_END"},
    {wendril::KEY_CTL_PGDN, "KEY_CTL_PGDN"},
    {wendril::KEY_CTL_PGUP, "KEY_CTL_PGUP"},
    {wendril::KEY_CTL_HOME, "KEY_CTL_HOME"},
    {wendril::KEY_CTL_END, "KEY_CTL_END"},
    {wendril::KEY_CTL_LEFT, "KEY_CTL_LEFT"},
    {wendril::KEY_CTL_RIGHT, "KEY_CTL_RIGHT"},
    {wendril::KEY_CTL_PRTSC, "KEY_CTL_PRTSC"},
};

// The character a word carries, shown so that control characters cannot act on the window.
void show_character(Window* log, std::uint8_t character) {
  if (character == 0) {
    wendril::waddstr(log, "  ");
  } else if (character < 0x20) {
    wendril::wprintw(log, "^%c", character + '@');
  } else if (character == 0x7F) {
    wendril::waddstr(log, "^?");
  } else {
    wendril::waddch(log, character);
    wendril::waddch(log, ' ');
  }
}

// What wgetch returns on a WF_KEYPAD | WF_META window: key_table for an extended key (with both
// flags every entry other than -1 is taken), the character otherwise, carriage return turned into
// newline as the default input mode does.
void show_wgetch(Window* log, std::uint16_t word) {
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  if (character != 0) {
    if (character == 0x0D) {
      wendril::waddstr(log, "0x0A (carriage return comes as newline)");
    } else {
      wendril::wprintw(log, "0x%02X", character);
    }
    return;
  }
  const std::int16_t code = scan < 133 ? wendril::key_table[scan] : std::int16_t{-1};
  if (code < 0) {
    wendril::wprintw(log, "0, then 0x%02X (not in key_table)", scan);
  } else if (code == 0) {
    wendril::waddstr(log, "0 (the NUL key)");
  } else if (code < 0x100) {
    wendril::wprintw(log, "0x%02X (Alt-%c)", code, code & 0x7F);
  } else if (code >= wendril::KEY_F(1) && code <= wendril::KEY_F(40)) {
    wendril::wprintw(log, "KEY_F(%d)", code - wendril::KEY_F(0));
  } else {
    for (const KeyName& k : kKeyNames) {
      if (k.code == code) wendril::wprintw(log, "%s", k.name);
    }
  }
}

}  // namespace

int main() {
  Window* screen = wendril::initscr();
  wendril::vid_select(-1);
  screen->attrs = wendril::A_REVERSE;
  wendril::mvwprintw(screen, 0, 0, "%-80s", " Wendril key viewer");
  screen->attrs = wendril::A_NORMAL;
  for (std::int16_t i = 0; i < static_cast<std::int16_t>(std::size(kExplanation)); ++i) {
    wendril::mvwprintw(screen, static_cast<std::int16_t>(i + 1), 1, "%s", kExplanation[i]);
  }
  screen->attrs = wendril::A_BOLD;
  wendril::mvwprintw(screen, kLogTop - 1, 1, "%-8s %-6s %s", "word", "char", "wgetch");
  wendril::mvwprintw(screen, 24, 1, "%s", "Press Esc twice in a row to quit.");
  screen->attrs = wendril::A_NORMAL;
  wendril::set_window_flag(screen, 1, wendril::WF_LEAVE);
  wendril::wrefresh(screen);

  Window* log = wendril::newwin(kLogRows, 78, kLogTop, 1);
  wendril::set_window_flag(log, 1, wendril::WF_SCROLL | wendril::WF_LEAVE);
  wendril::wmove(log, kLogRows - 1, 0);

  std::uint16_t previous = 0;
  for (;;) {
    wendril::wrefresh(log);
    const std::uint16_t word = wendril::kbd_read();
    // An extended key leaves its scan code held for the next kbd_read; it is in the word already.
    if ((word & 0xFF) == 0) (void)wendril::kbd_read();
    if (word == kEscWord && previous == kEscWord) break;
    previous = word;
    wendril::waddch(log, '\n');
    wendril::wprintw(log, "%04X     ", word);
    show_character(log, static_cast<std::uint8_t>(word & 0xFF));
    wendril::waddstr(log, "     ");
    show_wgetch(log, word);
  }
  wendril::endwin();
  return 0;
}
