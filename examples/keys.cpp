// The key viewer: shows, for every key pressed, the words the PC's BIOS gives for it, by the
// enhanced keyboard's read and by the 84-key read, and what wgetch makes of it. A way to see what a
// terminal sends for a key once it has become a PC key.
//
// Built on the public headers only, and on nothing a PC program could not call: the adapter's
// keyboard operations, each one function of the BIOS keyboard service (int 16h), so that the whole
// word (scan code and character) is seen and Ctrl-C is an ordinary key. Each key is taken with the
// enhanced read (kbd_read_enhanced, 10h), which waits and hands over every key; then it is stored
// back alone in the buffer (kbd_store, 05h) and the 84-key peek (kbd_ready, 01h) says what the
// 84-key read (00h, the one kbd_read uses) would give for it, dropping it when that keyboard has
// no such key. The wgetch column applies key_table as wgetch does through DOS input
// (the library's default) for a window with WF_KEYPAD and WF_META.
#include <wendril/adapter.h>
#include <wendril/screen.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

using wendril::Window;

constexpr std::uint16_t kEscWord = 0x011B;
constexpr std::int16_t kLogTop = 9;
constexpr std::int16_t kLogRows = 14;

constexpr const char* kExplanation[] = {
    "Each key as the BIOS keyboard service (int 16h) gives it:",
    "enhanced: the enhanced keyboard's read (10h): every key; grey keys with E0.",
    "84-key:   the 84-key read (00h) that kbd_read uses; ---- where an 84-key",
    "          keyboard has no such key (F11, F12, Ctrl-Up, Alt-Enter, ...).",
    "char:     the character of the word; blank for 00 and E0 (an extended key).",
    "wgetch:   what wgetch returns through DOS input on a window with WF_KEYPAD and",
    "          WF_META: the key code, or 0 and then the scan code when it has none.",
};

constexpr std::uint8_t kGreyKeyCharacter = 0xE0;

// The keys taken from the buffer but not shown yet, oldest first: the enhanced read takes a key
// out, and those typed with it are taken too, so that each can be put back alone.
class KeyQueue {
 public:
  [[nodiscard]] bool empty() const { return count_ == 0; }
  void push(std::uint16_t word) {
    if (count_ == kCapacity) return;  // more than the BIOS buffer and this together can hold
    words_[(head_ + count_) % kCapacity] = word;
    ++count_;
  }
  std::uint16_t pop() {
    const std::uint16_t word = words_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return word;
  }
  // Every key waiting in the BIOS buffer, taken in order.
  void take_waiting() {
    std::uint16_t waiting = 0;
    while (wendril::kbd_peek_enhanced(waiting)) push(wendril::kbd_read_enhanced());
  }

 private:
  static constexpr std::size_t kCapacity = 64;
  std::uint16_t words_[kCapacity] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// What the 84-key read gives for a key, found by the BIOS itself: the key is stored back into the
// emptied buffer and peeked at with 01h, which drops it when the 84-key keyboard has no such key.
// False when it was dropped. The key is taken out again when it stayed.
bool conventional_word(std::uint16_t word, std::uint16_t& conventional) {
  (void)wendril::kbd_store(word);
  const std::uint16_t peeked = wendril::kbd_ready();
  // A key typed meanwhile may follow; the stored one is ours only if it is still at the front.
  std::uint16_t front = 0;
  if (!wendril::kbd_peek_enhanced(front) || front != word) return false;
  conventional = peeked;
  (void)wendril::kbd_read_enhanced();
  return true;
}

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

struct ScanName {
  std::int16_t scan;
  const char* name;
};
constexpr ScanName kScanNames[] = {
    {wendril::KEY_SCAN_F11, "KEY_SCAN_F11"},
    {wendril::KEY_SCAN_F12, "KEY_SCAN_F12"},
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

// What wgetch returns on a WF_KEYPAD | WF_META window through DOS input: DOS reads the enhanced
// word and takes a grey key's E0 as 0, so it arrives as an extended key; then key_table (with both
// flags every entry other than -1 is taken), or the character, carriage return turned into newline
// as the default input mode does.
void show_wgetch(Window* log, std::uint16_t word) {
  auto character = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  if (character == kGreyKeyCharacter && scan != 0) character = 0;
  if (character != 0) {
    if (character == 0x0D) {
      wendril::waddstr(log, "KEY_ENTER (carriage return comes as newline)");
    } else if (character == wendril::KEY_BACKSPACE) {
      wendril::waddstr(log, "KEY_BACKSPACE");
    } else {
      wendril::wprintw(log, "0x%02X", character);
    }
    return;
  }
  const std::int16_t code = scan < 133 ? wendril::key_table[scan] : std::int16_t{-1};
  if (code < 0) {
    for (const ScanName& s : kScanNames) {
      if (s.scan == scan) {
        wendril::wprintw(log, "0, then %s", s.name);
        return;
      }
    }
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
  wendril::mvwprintw(screen, kLogTop - 1, 1, "%-9s %-7s %-6s %s", "enhanced", "84-key", "char",
                     "wgetch");
  wendril::mvwprintw(screen, 24, 1, "%s", "Press Esc twice in a row to quit.");
  screen->attrs = wendril::A_NORMAL;
  wendril::set_window_flag(screen, 1, wendril::WF_LEAVE);
  wendril::wrefresh(screen);

  Window* log = wendril::newwin(kLogRows, 78, kLogTop, 1);
  wendril::set_window_flag(log, 1, wendril::WF_SCROLL | wendril::WF_LEAVE);
  wendril::wmove(log, kLogRows - 1, 0);

  KeyQueue keys;
  std::uint16_t previous = 0;
  for (;;) {
    wendril::wrefresh(log);
    // Waits for a key (the picture is shown meanwhile), then takes whatever else is waiting.
    if (keys.empty()) keys.push(wendril::kbd_read_enhanced());
    keys.take_waiting();
    const std::uint16_t word = keys.pop();
    std::uint16_t conventional = 0;
    const bool has_conventional = conventional_word(word, conventional);
    if (word == kEscWord && previous == kEscWord) break;
    previous = word;
    wendril::waddch(log, '\n');
    wendril::wprintw(log, "%04X      ", word);
    if (has_conventional) {
      wendril::wprintw(log, "%04X    ", conventional);
    } else {
      wendril::waddstr(log, "----    ");
    }
    const auto character = static_cast<std::uint8_t>(word & 0xFF);
    show_character(log, character == kGreyKeyCharacter && (word >> 8) != 0 ? 0 : character);
    wendril::waddstr(log, "     ");
    show_wgetch(log, word);
  }
  wendril::endwin();
  return 0;
}
