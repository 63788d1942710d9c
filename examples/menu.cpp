// wendril-menu: a menu in a box over a background. Up and Down move the selection, shown in reverse
// video; Enter chooses, and so does a click on an item (the left button pressed and released on
// it). Choosing an item opens a pop-up message over the menu, and any key or click closes it
// again, the screen under it put back from the copy that save_under took before it opened. Quit,
// or Esc, ends the program.
#include <wendril/screen.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using namespace wendril;

constexpr const char* kItems[] = {"Open a file", "Save the file", "Print", "About", "Quit"};
constexpr int kItemCount = static_cast<int>(std::size(kItems));
constexpr int kQuit = kItemCount - 1;

constexpr std::int16_t kMenuWidth = 24;
constexpr std::int16_t kMenuTop = 6;
constexpr std::int16_t kMenuLeft = 28;
constexpr int kNoItem = -1;
constexpr Cell kMenuColours = attr(LIGHTGRAY, BLACK);

// The background: a title, a pattern of shade characters and the keys on the last row.
void draw_background() {
  stdscr->attrs = attr(LIGHTGRAY, BLUE);
  erase();
  for (std::int16_t row = 2; row < 23; ++row) {
    move(row, 0);
    for (int column = 0; column < COLS; ++column) addch(static_cast<char>(0xB0));  // light shade
  }
  stdscr->attrs = attr(WHITE, BLUE);
  mvaddstr(0, 2, "Wendril menu example");
  mvaddstr(24, 2, "Up, Down: choose   Enter: open   Esc: quit");
  stdscr->attrs = attr(LIGHTGRAY, BLUE);
}

// Item `index` on its row of the menu: the selected one in reverse video across the whole row.
void draw_item(Window* menu, int index, bool selected) {
  const auto row = static_cast<std::int16_t>(index + 1);
  menu->attrs = selected ? A_REVERSE : kMenuColours;
  wmove(menu, row, 1);
  wprintw(menu, " %-*s", kMenuWidth - 3, kItems[index]);
  menu->attrs = kMenuColours;
}

// The pop-up: a message in a double box, centred over the screen, until a key is pressed; then
// what it covered comes back, and only the cells it had changed are written.
void show_message(const char* text) {
  const auto width = static_cast<std::int16_t>(std::strlen(text) + 6);
  Window* popup = newwin(5, width, 10, static_cast<std::int16_t>((COLS - width) / 2));
  if (popup == nullptr) return;
  set_window_flag(popup, 1, WF_LEAVE);
  popup->attrs = attr(YELLOW, RED);
  werase(popup);
  box(popup, attr(YELLOW, RED) | 0xBA, attr(YELLOW, RED) | 0xCD);
  mvwaddstr(popup, 2, 3, text);
  // newscr holds the menu as shown, so the copy is exactly what the pop-up covers.
  Window* under = save_under(popup, nullptr);
  wrefresh(popup);
  const int key = getch();
  if (key == 0 && pending_key != 0) (void)getch();  // an extended key's scan code too
  MouseEvent event{};
  while (key == KEY_MOUSE && getmouse(&event) == OK) {
  }
  if (under != nullptr) {
    wrefresh(under);
    delwin(under);
  }
  delwin(popup);
}

// The item under a screen cell, or kNoItem.
int item_at(std::int16_t row, std::int16_t column) {
  const int index = row - kMenuTop - 1;
  if (index < 0 || index >= kItemCount) return kNoItem;
  if (column <= kMenuLeft || column >= kMenuLeft + kMenuWidth - 1) return kNoItem;
  return index;
}

// What the mouse did since the last key. A left button press on an item selects it; released on
// the item it was pressed on, it chooses it.
struct Clicks {
  int pressed = kNoItem;   // the item the left button went down on, while it is held
  int selected = kNoItem;  // the item the last press fell on
  int chosen = kNoItem;
};

void take_clicks(Clicks& clicks) {
  clicks.selected = clicks.chosen = kNoItem;
  MouseEvent event{};
  while (getmouse(&event) == OK) {
    if (event.button != BUTTON_LEFT) continue;
    const int item = item_at(event.row, event.column);
    if (event.pressed != 0) {
      clicks.pressed = item;
      if (item != kNoItem) clicks.selected = item;
    } else {
      if (item != kNoItem && item == clicks.pressed) clicks.chosen = item;
      clicks.pressed = kNoItem;
    }
  }
}

}  // namespace

int main() {
  initscr();
  set_window_flag(stdscr, 1, WF_KEYPAD | WF_LEAVE);
  draw_background();
  wnoutrefresh(stdscr);

  if (mouse_on() != 0) set_window_flag(stdscr, 1, WF_MOUSE);

  Window* menu = newwin(kItemCount + 2, kMenuWidth, kMenuTop, kMenuLeft);
  set_window_flag(menu, 1, WF_LEAVE);
  menu->attrs = kMenuColours;
  werase(menu);
  box(menu, kMenuColours | 0xB3, kMenuColours | 0xC4);
  int selected = 0;
  Clicks clicks;
  for (int i = 0; i < kItemCount; ++i) draw_item(menu, i, i == selected);
  wnoutrefresh(menu);
  doupdate();

  for (;;) {
    int key = getch();
    // An extended key without a key code leaves its scan code for the next call: not a choice.
    if (key == 0 && pending_key != 0) (void)getch();
    int next = selected;
    if (key == KEY_MOUSE) {
      take_clicks(clicks);
      if (clicks.selected != kNoItem) next = clicks.selected;
      if (clicks.chosen != kNoItem) {
        next = clicks.chosen;
        key = '\n';
      }
    }
    if (key == KEY_UP) next = selected == 0 ? kQuit : selected - 1;
    if (key == KEY_DOWN) next = selected == kQuit ? 0 : selected + 1;
    if (key == 0x1B) break;
    if (next != selected) {
      draw_item(menu, selected, false);
      draw_item(menu, next, true);
      selected = next;
      wrefresh(menu);
    }
    if (key == '\n') {
      if (selected == kQuit) break;
      char message[64];
      std::snprintf(message, sizeof message, "You chose: %s", kItems[selected]);
      show_message(message);
    }
  }
  endwin();
  return 0;
}
