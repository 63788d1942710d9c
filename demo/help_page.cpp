#include "help_page.h"

#include <array>

namespace wendril::demo {
namespace {

// Text-stream rules that DOS applies when a file is read as text and Linux does not.
constexpr int kCarriageReturn = 0x0D;
constexpr int kEndOfText = 0x1A;  // Ctrl-Z ends a DOS text file
constexpr int kEndOfData = -1;

// The page's control codes.
constexpr int kNewLine = 0x0A;
constexpr int kEndOfPage = 0x0C;
constexpr int kNormal = 0x0E;
constexpr std::int16_t kTextColumn = 3;

struct AttributeCode {
  int code;
  Cell attribute;
};
constexpr std::array<AttributeCode, 4> kAttributeCodes = {{
    {0x02, A_BOLD},
    {0x06, A_BLINK},
    {0x12, A_REVERSE},
    {0x15, A_UNDERLINE},
}};

const AttributeCode* find_attribute(int code) {
  for (const AttributeCode& entry : kAttributeCodes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// The next byte of the file as a DOS text stream gives it, or kEndOfData. A read error ends the
// data like the end of the file.
int next_text_byte(HelpFile& file) {
  for (;;) {
    const int c = file.next_byte();
    if (c == HelpFile::kEnd || c == kEndOfText) return kEndOfData;
    if (c != kCarriageReturn) return c;
  }
}

bool make_windows(HelpPage& page) {
  if (page.win == nullptr) page.win = newwin(0, 0, 0, 0);
  if (page.save == nullptr) page.save = newwin(0, 0, 0, 0);
  return page.win != nullptr && page.save != nullptr;
}

}  // namespace

std::int16_t show_help(HelpPage& page, const char* name) {
  if (page.win == nullptr || page.save == nullptr) {
    if (!make_windows(page)) return 0;
    set_window_flag(page.win, 1, WF_LEAVE);
    set_window_flag(page.win, 1, WF_KEYPAD);
    HelpFile file(name);
    if (!file.is_open()) return 0;
    load_help(file, page.win);
  }
  touchwin(page.win);
  save_under(page.win, page.save);
  wrefresh(page.win);
  // Any key leaves the page. With WF_KEYPAD a function or cursor key is taken whole, so none of it
  // reaches the main loop; an untranslated extended key leaves its scan code for the next wgetch.
  wgetch(page.win);
  wrefresh(page.save);
  return 1;
}

void load_help(HelpFile& file, Window* win) {
  wmove(win, 0, kTextColumn);
  for (;;) {
    const int c = next_text_byte(file);
    if (c == kEndOfData || c == kEndOfPage) return;
    if (const AttributeCode* code = find_attribute(c)) {
      win->attrs |= code->attribute;
    } else if (c == kNormal) {
      win->attrs = A_NORMAL;
    } else if (c == kNewLine) {
      if (wmove(win, static_cast<std::int16_t>(win->cury + 1), kTextColumn) == ERR) return;
    } else if (waddch(win, static_cast<Cell>(c)) == ERR) {
      return;
    }
  }
}

}  // namespace wendril::demo
