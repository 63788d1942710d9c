// libFuzzer target for the screen library and the adapter: every input is a small program that
// makes windows and runs every public operation on them, on the headless PC, with arguments from
// the whole range of their types, and the library's contracts checked after every operation.
//
// Input: byte 0 chooses the machine (bit 0: the monochrome adapter) and whether output starts
// direct (bit 1); byte 1 how many kept windows newwin makes besides stdscr (0-5), each from four
// bytes (lines, columns, begy, begx; sizes and origins off the screen too, which must give null);
// then four bytes shape a foreign window, a record the program made itself. Then operations follow
// until the input ends: a byte picks the operation, the next the window (stdscr, the kept windows,
// the windows made on the way, the foreign one, or null), and the operation reads what else it
// needs. Coordinates come mostly near the window, sometimes anywhere in 16 bits.
//
// Checked after every operation:
// - an operation given a null window returns its failure result and changes nothing at all;
// - every cell output by the library lands on the 80 x 25 page (the store log); what the adapter's
//   operations are given directly lands in display memory;
// - only the windows that the operation works on have changed (cells and row pointers), and only
//   refreshes, output into a window that scrolls the display, key reads and the cursor's visibility
//   reach the PC;
// - every window lies on the screen, with its cursor inside it, its row pointers a permutation of
//   its rows and its change region inside it; pending_window is a live window or null;
// - when nothing is pending, newscr equals curscr on every cell;
// - display memory shows curscr, with the attribute rule applied, on every cell written so far;
// - newwin, alloc_window, delwin, mvwin, save_under, wmove and curs_set give the documented
// results. Windows made on the way are released with delwin (OK) by the operation or at the end of
// the input; released windows are never handed to an operation again, only to delwin (ERR).
//
// Why newscr must equal curscr everywhere, not only where a refresh has written: both images start
// blank, and only the engine changes them. wnoutrefresh copies into newscr and leaves a window
// pending; the doupdate that ends every pending stretch makes curscr equal newscr over newscr's
// change region, which covers every cell copied in since the last doupdate; the direct path stores
// each cell it writes into both images, and a full-width scroll rotates both alike. So whenever
// nothing is pending the images agree on the written cells, and on the others they are still blank.
//
// Which cells of the display count as written: the run starts with a pattern on the display that
// the library never stores (as a PC shows whatever was there before the program), so a cell that
// curscr claims without the library having written it shows up. curscr carries WF_CLEAR from
// initscr, and every way to the display (doupdate, wrefresh, and the wrefresh a scroll begins with)
// honours it first, so the first update of a run clears the whole display; before it no cell is
// written, after it every cell is. Scrolling moves display cells only after that clear. The
// adapter's operations called directly change the display behind the library's back; a program
// that does so repaints from curscr afterwards (wrefresh(curscr)), and so does this one.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using namespace wendril;
using fuzz::check_window;
using fuzz::has;
using fuzz::require;
using fuzz::WindowCopy;

constexpr int kRows = fuzz::kScreenRows;
constexpr int kColumns = fuzz::kScreenColumns;
constexpr int kCells = kRows * kColumns;
constexpr std::size_t kMaxUserWindows = 5;
constexpr std::size_t kMaxOwnWindows = 8;  // made on the way, released by the end of the input
constexpr int kMaxSteps = 512;

// What the display holds before the program writes anything: no cell the library stores.
constexpr std::uint16_t kPowerOnPattern = 0x5EB1;

enum class Op : std::uint8_t {
  kAddChar,
  kAddString,
  kAddCountedString,
  kMoveAndAdd,
  kMove,
  kMoveRelative,
  kClearToEndOfLine,
  kClearToBottom,
  kErase,
  kClear,
  kDeleteLine,
  kScroll,
  kLineFeed,
  kRotateLines,
  kScrollRegion,
  kSetFlag,
  kSetAttributes,
  kSetInputMode,
  kBox,
  kBoxRegion,
  kPrint,
  kMoveWindow,
  kSaveUnder,
  kTouch,
  kTouchRegion,
  kCopyToNewscr,
  kRefreshDirect,
  kNoutRefresh,
  kUpdate,
  kRefresh,
  kNewWindow,
  kDeleteWindow,
  kStdscrForm,
  kCursorVisibility,
  kReadKey,
  kAdapterDisplay,
  kAdapterKeyboard,
  kSelectOutput,
  kCursesHabit,
  kMouse,
  kCount,
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t word() {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(byte() << 8 | low);
  }
  // Up to `limit` - 1 bytes; a zero byte ends the string where the library sees it.
  std::string text(std::size_t limit) {
    const std::size_t length = byte() % limit;
    std::string s;
    for (std::size_t i = 0; i < length && !done(); ++i) s.push_back(static_cast<char>(byte()));
    return s;
  }
  // A coordinate for `span` cells: mostly inside or one or two past it, sometimes far off or any
  // 16-bit value.
  std::int16_t coordinate(int span) {
    constexpr std::array<std::int16_t, 8> kFar = {-1,     -2,    INT16_MIN, INT16_MAX,
                                                  -32767, 32766, 255,       256};
    const std::uint8_t b = byte();
    if (b >= 0x100 - kFar.size()) return kFar[b - (0x100 - kFar.size())];
    if (b >= 0xF0) return static_cast<std::int16_t>(word());
    return static_cast<std::int16_t>(b % (span + 2));
  }
  // An offset that reaches a little past either side of `span` cells, or far off.
  std::int16_t offset(int span) {
    const std::uint8_t b = byte();
    if (b >= 0xF8) return b % 2 == 0 ? INT16_MIN : INT16_MAX;
    if (b >= 0xF0) return static_cast<std::int16_t>(word());
    return static_cast<std::int16_t>(b % (2 * span + 3) - (span + 1));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What one operation may change: these windows, and the PC's services when `display` is set.
// `updates`: the operation brings the display up to date, so the display has been cleared at least
// once. `null_refused`: the operation took the picked window, so given null it must have returned
// `failure` (`result` is what it returned) and changed nothing.
struct Effect {
  std::array<const Window*, 3> windows{};
  bool display = false;
  bool updates = false;
  bool null_refused = false;
  int result = 0;
  int failure = 0;
  [[nodiscard]] bool allows(const Window* win) const {
    for (const Window* w : windows) {
      if (w != nullptr && w == win) return true;
    }
    return false;
  }
  Effect& returned(int got, int on_null) {
    null_refused = true;
    result = got;
    failure = on_null;
    return *this;
  }
  // For the operations that return nothing: given null they only must change nothing.
  Effect& returns_nothing() { return returned(0, 0); }
};

// A window record that the program made itself, as a program may for its own purposes: the
// library treats it like any window but must never release it.
class ForeignWindow {
 public:
  void make(Input& in) {
    const int rows = 1 + in.byte() % 5;
    const int columns = 1 + in.byte() % 12;
    const int begy = in.byte() % (kRows - rows + 1);
    const int begx = in.byte() % (kColumns - columns + 1);
    cells_.assign(static_cast<std::size_t>(rows * columns), Cell{0x0020});
    rows_.clear();
    for (int r = 0; r < rows; ++r) rows_.push_back(cells_.data() + r * columns);
    record_ = Window{};
    record_.line = rows_.data();
    record_.cells = cells_.data();
    record_.maxy = static_cast<std::int16_t>(rows);
    record_.maxx = static_cast<std::int16_t>(columns);
    record_.begy = static_cast<std::int16_t>(begy);
    record_.begx = static_cast<std::int16_t>(begx);
    record_.lasty = static_cast<std::int16_t>(rows - 1);
    record_.lastx = static_cast<std::int16_t>(columns - 1);
    record_.flags = WF_CHANGED | WF_TOUCHED;
  }
  Window* window() { return &record_; }

 private:
  Window record_{};
  std::vector<Cell> cells_;
  std::vector<Cell*> rows_;
};

[[gnu::format(printf, 2, 3)]] std::int16_t vwprintw_of(Window* win, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::int16_t result = vwprintw(win, fmt, args);
  va_end(args);
  return result;
}

class Program {
 public:
  Program(fuzz::KeptLibrary& library, const std::uint8_t* data, std::size_t size)
      : library_(library), in_(data, size) {}

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { pc::set_store_log(nullptr); }

  void run() {
    const std::uint8_t machine = in_.byte();
    monochrome_ = (machine & 0x01) != 0;
    kept_.push_back(library_.start(monochrome_ ? 7 : 3));
    const std::uint16_t segment = monochrome_ ? pc::kMonochromeSegment : pc::kColourSegment;
    for (int i = 0; i < kCells; ++i) {
      pc::poke16(segment, static_cast<std::uint16_t>(i * 2), kPowerOnPattern);
    }
    pc::reset_counters();
    pc::set_store_log(&log_);

    const std::size_t user_windows = in_.byte() % (kMaxUserWindows + 1);
    for (std::size_t i = 0; i < user_windows; ++i) {
      const std::int16_t lines = in_.coordinate(kRows);
      const std::int16_t cols = in_.coordinate(kColumns);
      const std::int16_t begy = in_.coordinate(kRows);
      const std::int16_t begx = in_.coordinate(kColumns);
      if (Window* win = library_.newwin_kept(lines, cols, begy, begx)) kept_.push_back(win);
    }
    foreign_.make(in_);
    if ((machine & 0x02) != 0) vid_select(-1);
    check_windows();
    check_images();

    for (int step = 0; step < kMaxSteps && !in_.done(); ++step) {
      take_copies();
      released_now_ = false;
      const pc::Counters calls = pc::counters();
      const std::uint8_t op = in_.byte();
      const std::uint8_t pick = in_.byte();
      Window* win = target(pick);
      Effect effect =
          step_once(static_cast<Op>(op % static_cast<std::uint8_t>(Op::kCount)), win, pick);
      if (win == nullptr && effect.null_refused) {
        require(effect.result == effect.failure, "an operation given null did not fail");
        effect = Effect{};
      }
      for (const WindowCopy& copy : copies_) {
        // A window released by this operation is gone, and with it its copy's meaning.
        if (!released_.empty() && copy.win == released_.back() && released_now_) continue;
        if (!effect.allows(copy.win)) {
          require(copy.unchanged(), "an operation changed a window it does not work on");
        }
      }
      if (!effect.display) {
        require(log_.empty() && fuzz::same_video_calls(calls, pc::counters()),
                "an operation that does not refresh used the display");
      }
      if (pc::counters().clears != calls.clears) written_.fill(true);
      require(!effect.updates || pc::counters().clears > 0,
              "the first update left the display uncleared");
      check_windows();
      if (effect.display) check_images();
    }
    for (Window* own : own_) require(delwin(own) == OK, "delwin refused a window newwin made");
    own_.clear();
  }

 private:
  // The window an operation works on: the kept ones (stdscr first), those made on the way, the
  // foreign one, or null.
  Window* target(std::uint8_t pick) {
    const std::size_t count = kept_.size() + own_.size() + 2;
    const std::size_t index = pick % count;
    if (index < kept_.size()) return kept_[index];
    if (index < kept_.size() + own_.size()) return own_[index - kept_.size()];
    if (index == count - 2) return foreign_.window();
    return nullptr;
  }

  WENDRIL_UNCOVERED void take_copies() {
    copies_.resize(kept_.size() + own_.size() + 3);
    std::size_t i = 0;
    for (Window* win : kept_) copies_[i++].take(win);
    for (Window* win : own_) copies_[i++].take(win);
    copies_[i++].take(foreign_.window());
    copies_[i++].take(curscr);
    copies_[i++].take(newscr);
  }

  Effect step_once(Op op, Window* win, std::uint8_t pick) {
    // Sizes to draw coordinates from; a null window gets the screen's.
    const int rows = win != nullptr ? win->maxy : kRows;
    const int columns = win != nullptr ? win->maxx : kColumns;
    // Output changes only the window, unless it runs off a window whose scrolling follows on the
    // display.
    const bool scrolls = win != nullptr && has(win, WF_SCROLL) && !has(win, WF_NOAUTO);
    Effect output{{win, scrolls ? curscr : nullptr, scrolls ? newscr : nullptr}, scrolls};
    Effect cells_only{{win}};
    Effect none{};
    switch (op) {
      case Op::kAddChar: {
        const std::uint8_t how = in_.byte();
        const std::uint16_t value = in_.word();
        std::int16_t result = 0;
        if (how % 3 == 0) {
          result = waddch(win, value);
        } else if (how % 3 == 1) {
          // A plain char is its byte: the cell carries none of the bits that a sign extension
          // into the attribute would give. Checked where the character stays put (no control
          // character, no wrap).
          const auto byte = static_cast<std::uint8_t>(value & 0xFF);
          const bool stays = win != nullptr && byte != 0x08 && byte != 0x09 && byte != 0x0A &&
                             byte != 0x0D && win->curx < win->maxx - 1;
          Cell* cell = stays ? &win->line[win->cury][win->curx] : nullptr;
          result = waddch(win, static_cast<char>(byte));
          if (cell != nullptr) {
            require(*cell == static_cast<Cell>(win->attrs | byte),
                    "waddch of a char stored another cell");
          }
        } else {
          result = waddch(win, static_cast<int>(static_cast<std::int16_t>(value)));
        }
        return output.returned(result, ERR);
      }
      case Op::kAddString:
        return output.returned(waddstr(win, in_.text(64).c_str()), ERR);
      case Op::kAddCountedString: {
        const std::string text = in_.text(64);
        const auto n = static_cast<std::int16_t>(in_.word());
        return output.returned(waddnstr(win, text.c_str(), n), ERR);
      }
      case Op::kMoveAndAdd: {
        const std::int16_t y = in_.coordinate(rows);
        const std::int16_t x = in_.coordinate(columns);
        const bool fits = win != nullptr && y >= 0 && y < rows && x >= 0 && x < columns;
        std::int16_t result = 0;
        if (in_.byte() % 2 == 0) {
          result = mvwaddch(win, y, x, static_cast<char>(in_.byte()));
        } else {
          result = mvwaddstr(win, y, x, in_.text(16).c_str());
        }
        if (!fits) require(result == ERR, "an mv form wrote where the cursor cannot go");
        return output.returned(result, ERR);
      }
      case Op::kMove: {
        const std::int16_t y = in_.coordinate(rows);
        const std::int16_t x = in_.coordinate(columns);
        const std::int16_t result = wmove(win, y, x);
        const bool fits = win != nullptr && y >= 0 && y < rows && x >= 0 && x < columns;
        require(result == (fits ? OK : ERR), "wmove gave the wrong result");
        return none.returned(result, ERR);
      }
      case Op::kMoveRelative: {
        const std::int16_t dy = in_.offset(rows);
        const std::int16_t dx = in_.offset(columns);
        return none.returned(wmove_relative(win, dy, dx), ERR);
      }
      case Op::kClearToEndOfLine:
        return cells_only.returned(wclrtoeol(win), ERR);
      case Op::kClearToBottom:
        return cells_only.returned(wclrtobot(win), ERR);
      case Op::kErase:
        return cells_only.returned(werase(win), ERR);
      case Op::kClear:
        return cells_only.returned(wclear(win), ERR);
      case Op::kDeleteLine:
        return cells_only.returned(wdeleteln(win), ERR);
      case Op::kScroll:
        return output.returned(scroll(win), ERR);
      case Op::kLineFeed:
        return output.returned(line_feed(win), ERR);
      case Op::kRotateLines: {
        const std::int16_t top = in_.coordinate(rows);
        const std::int16_t bottom = in_.coordinate(rows);
        rotate_lines(win, top, bottom);
        return cells_only.returns_nothing();
      }
      case Op::kScrollRegion:
        set_scroll_region(win);
        return none;
      case Op::kSetFlag: {
        const auto on = static_cast<std::int16_t>(in_.word());
        return none.returned(set_window_flag(win, on, in_.word()), ERR);
      }
      case Op::kSetAttributes: {
        // An attribute word: the field is ORed into characters and blanks, so a low byte would
        // make every blank of the window another character (a record field, not an argument).
        const auto attribute = static_cast<std::uint16_t>(in_.byte() << 8);
        if (win != nullptr) win->attrs = attribute;
        return none;
      }
      case Op::kSetInputMode:
        input_mode = in_.word();
        return none;
      case Op::kBox: {
        const Border border = next_border();
        return cells_only.returned(box(win, border.vert, border.horiz), ERR);
      }
      case Op::kBoxRegion: {
        const Border border = next_border();
        const std::int16_t top = in_.coordinate(rows);
        const std::int16_t left = in_.coordinate(columns);
        const std::int16_t bottom = in_.coordinate(rows);
        const std::int16_t right = in_.coordinate(columns);
        return cells_only.returned(
            wbox_region(win, border.vert, border.horiz, top, left, bottom, right), ERR);
      }
      case Op::kPrint:
        return print(win, rows, columns, output);
      case Op::kMoveWindow: {
        const std::int16_t y = in_.coordinate(kRows - rows);
        const std::int16_t x = in_.coordinate(kColumns - columns);
        const std::int16_t result = mvwin(win, y, x);
        const bool fits =
            win != nullptr && y >= 0 && x >= 0 && y + rows <= kRows && x + columns <= kColumns;
        require(result == (fits ? OK : ERR), "mvwin gave the wrong result");
        return none.returned(result, ERR);
      }
      case Op::kSaveUnder:
        return save(win);
      case Op::kTouch:
        return none.returned(touchwin(win), ERR);
      case Op::kTouchRegion: {
        const std::int16_t y0 = in_.coordinate(rows);
        const std::int16_t x0 = in_.coordinate(columns);
        const std::int16_t y1 = in_.coordinate(rows);
        const std::int16_t x1 = in_.coordinate(columns);
        touch_region(win, y0, x0, y1, x1);
        return none.returns_nothing();
      }
      case Op::kCopyToNewscr:
        return copy_rectangle(win, rows, columns);
      case Op::kRefreshDirect:
        return refresh_directly(win);
      case Op::kNoutRefresh: {
        Window* into = refresh_target(win, pick);
        Effect effect{{newscr}};
        const std::int16_t result = wnoutrefresh(into);
        return into == win ? effect.returned(result, ERR) : effect;
      }
      case Op::kUpdate: {
        const bool pending = pending_window != nullptr;
        doupdate();
        return Effect{{curscr}, true, pending};
      }
      case Op::kRefresh: {
        Window* into = refresh_target(win, pick);
        Effect effect{{curscr, newscr}, true, into != nullptr};
        const std::int16_t result = wrefresh(into);
        return into == win ? effect.returned(result, ERR) : effect;
      }
      case Op::kNewWindow:
        return make_window();
      case Op::kDeleteWindow:
        return delete_window(pick);
      case Op::kStdscrForm:
        return stdscr_form();
      case Op::kCursorVisibility:
        return cursor_visibility();
      case Op::kReadKey:
        return read_key(win);
      case Op::kAdapterDisplay:
        return adapter_display();
      case Op::kAdapterKeyboard:
        return adapter_keyboard();
      case Op::kSelectOutput:
        select_output();
        return none;
      case Op::kCursesHabit:
        return curses_habit(win, rows, columns, output);
      case Op::kMouse:
        return mouse(win);
      case Op::kCount:
        break;
    }
    return none;
  }

  // Refreshes go to any window, curscr too (which rewrites the whole display); output never goes
  // into curscr or newscr, which stand for the display and the composed picture.
  static Window* refresh_target(Window* win, std::uint8_t pick) {
    return pick % 7 == 6 ? curscr : win;
  }

  Effect print(Window* win, int rows, int columns, Effect output) {
    const std::int16_t y = in_.coordinate(rows);
    const std::int16_t x = in_.coordinate(columns);
    const std::string text = in_.text(64);
    // Up to 765 columns of padding, so that the text also runs past the 511 characters that
    // formatted output holds.
    const int width = in_.byte() * 3;
    const int value = in_.word();
    switch (in_.byte() % 3) {
      case 0:
        return output.returned(mvwprintw(win, y, x, "%s%*d", text.c_str(), width, value), ERR);
      case 1:
        return output.returned(wprintw(win, "%s%*d", text.c_str(), width, value), ERR);
      default:
        return output.returned(vwprintw_of(win, "%s%*d", text.c_str(), width, value), ERR);
    }
  }

  // A region from a row to a row at or below it, or none, or any two 16-bit rows (which scrolling
  // must refuse when they are not such a region).
  void set_scroll_region(Window* win) {
    const std::uint8_t choice = in_.byte();
    const std::uint16_t top_word = in_.word();
    const std::uint16_t bottom_word = in_.word();
    if (win == nullptr) return;
    if (choice % 4 == 0) {
      win->scrtop = win->scrbot = 0;
    } else if (choice % 4 == 1) {
      win->scrtop = static_cast<std::int16_t>(top_word);
      win->scrbot = static_cast<std::int16_t>(bottom_word);
    } else {
      const int top = top_word % win->maxy;
      win->scrtop = static_cast<std::int16_t>(top);
      win->scrbot = static_cast<std::int16_t>(top + bottom_word % (win->maxy - top));
    }
  }

  struct Border {
    Cell vert;
    Cell horiz;
  };
  // Mostly a line pair that the corner table knows, with an attribute; otherwise any two cells.
  Border next_border() {
    const std::uint8_t choice = in_.byte();
    if (choice < 0x80) {
      const std::uint16_t* row = box_corner_table[choice % 8];
      const auto attribute = static_cast<std::uint16_t>(in_.byte() << 8);
      return {static_cast<Cell>(attribute | row[1]), static_cast<Cell>(attribute | row[0])};
    }
    const Cell vert = in_.word();
    return {vert, in_.word()};
  }

  Effect save(Window* win) {
    const std::uint8_t choice = in_.byte();
    Window* into = choice % 3 == 0 ? nullptr : target(in_.byte());
    const bool make = into == nullptr;
    if (win == nullptr) return Effect{}.returned(save_under(nullptr, into) == nullptr ? 0 : 1, 0);
    // No room for another window made on the way.
    if (make && own_.size() == kMaxOwnWindows) return Effect{};
    const bool same_size =
        !make && win != nullptr && into->maxy == win->maxy && into->maxx == win->maxx;
    Window* saved = save_under(win, into);
    if (!make && !same_size) {
      require(saved == nullptr, "save_under filled a window of another size");
      return Effect{};
    }
    require(saved != nullptr && (make || saved == into), "save_under gave no window");
    require(!make || has(saved, WF_LEAVE), "a window made by save_under lacks WF_LEAVE");
    require(saved->begy == win->begy && saved->begx == win->begx,
            "save_under put the save elsewhere");
    for (int r = 0; r < win->maxy; ++r) {
      for (int c = 0; c < win->maxx; ++c) {
        require(saved->line[r][c] == newscr->line[win->begy + r][win->begx + c],
                "save_under saved other cells than newscr's");
      }
    }
    if (make) adopt(saved);
    return Effect{{saved}};
  }

  // copy_to_newscr composes part of a window into newscr, as wnoutrefresh does, and like
  // wnoutrefresh's caller the program then has something pending.
  Effect copy_rectangle(Window* win, int rows, int columns) {
    const std::int16_t y0 = in_.coordinate(rows);
    const std::int16_t x0 = in_.coordinate(columns);
    const std::int16_t y1 = in_.coordinate(rows);
    const std::int16_t x1 = in_.coordinate(columns);
    copy_to_newscr(win, y0, x0, y1, x1);
    if (win != nullptr) pending_window = win;
    return Effect{{newscr}}.returns_nothing();
  }

  // refresh_direct is the direct path's own step, taken only with nothing pending. Without output
  // it says the display already shows the window, which only its caller can know; the program then
  // repaints the display from curscr, so that it is true again.
  Effect refresh_directly(Window* win) {
    const bool output = in_.byte() % 2 == 0;
    if (win == nullptr) {
      refresh_direct(nullptr, output);
      return Effect{}.returns_nothing();
    }
    if (pending_window != nullptr) return Effect{};
    refresh_direct(win, output);
    if (win != nullptr && !output) wrefresh(curscr);
    return Effect{{curscr, newscr}, true};
  }

  // newwin or alloc_window with any arguments: a window exactly when it fits on the screen, of the
  // size and place asked for, with the flags it may have.
  Effect make_window() {
    const bool with_flags = in_.byte() % 2 == 1;
    const std::int16_t lines = in_.coordinate(kRows);
    const std::int16_t cols = in_.coordinate(kColumns);
    const std::int16_t begy = in_.coordinate(kRows);
    const std::int16_t begx = in_.coordinate(kColumns);
    const std::uint16_t flags = in_.word();
    if (own_.size() == kMaxOwnWindows) return Effect{};
    const int rows = with_flags || lines != 0 ? lines : LINES - begy;
    const int columns = with_flags || cols != 0 ? cols : COLS - begx;
    const bool fits = begy >= 0 && begx >= 0 && rows >= 1 && columns >= 1 && begy + rows <= LINES &&
                      begx + columns <= COLS;
    Window* win =
        with_flags ? alloc_window(lines, cols, begy, begx, flags) : newwin(lines, cols, begy, begx);
    if (!fits) {
      require(win == nullptr, "a window off the screen was made");
      return Effect{};
    }
    require(win != nullptr, "a window that fits was refused");
    require(win->maxy == rows && win->maxx == columns && win->begy == begy && win->begx == begx,
            "a window of another size or place was made");
    const bool screen_size = rows == LINES && columns == COLS;
    const std::uint16_t asked = with_flags ? flags : (screen_size ? WF_FULLSCREEN : 0);
    const auto expected = static_cast<std::uint16_t>(
        (asked & ~(WF_CHANGED | WF_TOUCHED | (screen_size ? 0 : WF_FULLSCREEN))) | WF_CHANGED |
        WF_TOUCHED);
    require(win->flags == expected, "a new window has other flags than it may");
    adopt(win);
    return Effect{};
  }

  void adopt(Window* win) {
    own_.push_back(win);
    // A released record's memory may be given to the new window: its address is alive again.
    released_.erase(std::remove(released_.begin(), released_.end(), win), released_.end());
  }

  // delwin on a window made on the way (OK, and it is never handed out again), on the library's
  // screens, on the foreign window, on a released pointer, on null (ERR, nothing changes).
  Effect delete_window(std::uint8_t pick) {
    const std::uint8_t choice = in_.byte();
    if (choice % 2 == 0 && !own_.empty()) {
      const std::size_t index = pick % own_.size();
      Window* win = own_[index];
      const bool was_pending = pending_window == win;
      require(delwin(win) == OK, "delwin refused a window newwin made");
      require(pending_window != win, "pending_window points at a released window");
      require(!was_pending || pending_window == newscr,
              "a released pending window lost its update");
      own_.erase(own_.begin() + static_cast<std::ptrdiff_t>(index));
      released_.push_back(win);
      released_now_ = true;
      return Effect{{newscr}};
    }
    Window* refused = nullptr;
    switch (choice % 6) {
      case 1:
        refused = curscr;
        break;
      case 3:
        refused = newscr;
        break;
      case 5:
        refused = stdscr;
        break;
      default:
        if (!released_.empty() && choice % 4 == 0) {
          refused = released_[pick % released_.size()];
        } else if (choice % 4 == 2) {
          refused = foreign_.window();
        }
        break;
    }
    require(delwin(refused) == ERR, "delwin released what it must refuse");
    return Effect{};
  }

  // The forms a curses programmer reaches for, with arguments from the whole range of their types.
  Effect curses_habit(Window* win, int rows, int columns, Effect output) {
    Effect cells_only{{win}};
    Effect keyboard{{win, curscr, newscr}, true};
    const std::uint8_t which = in_.byte();
    const std::uint16_t value = in_.word();
    const int count = static_cast<std::int16_t>(in_.word());
    switch (which % 14) {
      case 0: {
        int y = 0;
        int x = 0;
        getyx(win, y, x);
        require(win != nullptr ? y == win->cury && x == win->curx : y == -1 && x == -1,
                "getyx gave another place");
        getmaxyx(win, y, x);
        getbegyx(win, y, x);
        return Effect{};
      }
      case 1:
        return cells_only.returned(wattron(win, static_cast<Cell>(value & 0xFF00)), ERR);
      case 2:
        return cells_only.returned(wattroff(win, value), ERR);
      case 3: {
        Cell attrs = 0;
        short pair = 0;
        return Effect{}.returned(wattr_get(win, &attrs, &pair, nullptr), ERR);
      }
      case 4:
        return cells_only.returned(whline(win, value, count), ERR);
      case 5:
        return cells_only.returned(wvline(win, value, count), ERR);
      case 6: {
        const std::int16_t y = in_.coordinate(rows);
        const std::int16_t x = in_.coordinate(columns);
        return cells_only.returned(in_.byte() % 2 == 0 ? mvwhline(win, y, x, value, count)
                                                       : mvwvline(win, y, x, value, count),
                                   ERR);
      }
      case 7:
        return cells_only.returned(winsch(win, value), ERR);
      case 8:
        return cells_only.returned(wdelch(win), ERR);
      case 9:
        return cells_only.returned(winsertln(win), ERR);
      case 10: {
        // Scrolling changes the display only where the window may scroll and refreshes itself.
        const bool moves = win != nullptr && has(win, WF_SCROLL) && !has(win, WF_NOAUTO);
        Effect scrolled{{win, moves ? curscr : nullptr, moves ? newscr : nullptr}, moves};
        return scrolled.returned(wscrl(win, in_.byte() % 2 == 0 ? count % 30 : count), ERR);
      }
      case 11: {
        const std::string text = in_.text(32);
        const std::int16_t y = in_.coordinate(rows);
        const std::int16_t x = in_.coordinate(columns);
        return output.returned(in_.byte() % 2 == 0 ? waddstr_utf8(win, text.c_str())
                                                   : mvwaddstr_utf8(win, y, x, text.c_str()),
                               ERR);
      }
      case 12: {
        type_keys();
        char line[32];
        const int n = in_.byte() % 2 == 0 ? count % 32 : std::min(count, 31);
        try {
          const std::int16_t result = wgetnstr(win, line, n);
          if (result == OK)
            require(std::strlen(line) <= static_cast<std::size_t>(n), "a line past n");
          return keyboard.returned(result, ERR);
        } catch (const pc::ScriptExhausted&) {
          // The program would wait for a key no one types.
        } catch (const pc::ProgramBreak&) {
          // Ctrl-C through DOS: the program would have ended here.
        }
        return keyboard;
      }
      default:
        switch (value % 4) {
          case 0:
            flushinp();
            require(pending_key == 0, "flushinp kept a held key");
            return Effect{{}, true};
          case 1:
            ungetch(count % (KEY_CTL_PRTSC + 1));  // what wgetch may give back
            return Effect{};
          case 2:
            require(beep() == OK, "beep failed");
            return Effect{};
          default:
            require(key_utf8(count) != nullptr, "key_utf8 gave no string");
            return Effect{};
        }
    }
  }

  // The stdscr forms: the w operations on stdscr.
  Effect stdscr_form() {
    const bool scrolls = has(stdscr, WF_SCROLL) && !has(stdscr, WF_NOAUTO);
    Effect output{{stdscr, scrolls ? curscr : nullptr, scrolls ? newscr : nullptr}, scrolls};
    const std::uint8_t which = in_.byte();
    switch (which % 11) {
      case 0:
        refresh();
        return Effect{{curscr, newscr}, true, true};
      case 1: {
        const std::int16_t y = in_.coordinate(kRows);
        const std::int16_t x = in_.coordinate(kColumns);
        const bool fits = y >= 0 && y < kRows && x >= 0 && x < kColumns;
        require(move(y, x) == (fits ? OK : ERR), "move gave the wrong result");
        return Effect{};
      }
      case 2:
        addch(static_cast<char>(in_.byte()));
        return output;
      case 3:
        addch(in_.word());
        return output;
      case 4:
        addstr(in_.text(32).c_str());
        return output;
      case 5:
        require(clear() == OK, "clear of stdscr failed");
        return Effect{{stdscr}};
      case 6:
        erase();
        return Effect{{stdscr}};
      case 7:
        clrtoeol();
        return Effect{{stdscr}};
      case 8: {
        const std::int16_t y = in_.coordinate(kRows);
        mvaddch(y, in_.coordinate(kColumns), static_cast<char>(in_.byte()));
        return output;
      }
      case 9: {
        const std::int16_t y = in_.coordinate(kRows);
        const std::int16_t x = in_.coordinate(kColumns);
        mvaddstr(y, x, in_.text(32).c_str());
        return output;
      }
      default: {
        const std::int16_t y = in_.coordinate(kRows);
        const std::int16_t x = in_.coordinate(kColumns);
        printw_or_mvprintw(y, x, in_.text(32));
        return output;
      }
    }
  }

  void printw_or_mvprintw(std::int16_t y, std::int16_t x, const std::string& text) {
    if (in_.byte() % 2 == 0) {
      printw("%s", text.c_str());
    } else {
      mvprintw(y, x, "%s", text.c_str());
    }
  }

  // curs_set with any value: the one asked for before for 0, 1 and 2, ERR for any other.
  Effect cursor_visibility() {
    const auto visibility = static_cast<std::int16_t>(in_.word());
    const int small = visibility & 3;
    const int asked = in_.byte() % 2 == 0 ? small : visibility;
    const std::int16_t result = curs_set(asked);
    if (asked >= 0 && asked <= 2) {
      require(result == cursor_visibility_, "curs_set did not give the visibility before");
      cursor_visibility_ = asked;
    } else {
      require(result == ERR, "curs_set took a visibility it has not");
    }
    return Effect{{}, true};
  }

  // A few keys typed, then wgetch on the window (or read_byte): the read may echo and refresh.
  Effect read_key(Window* win) {
    type_keys();
    const bool scrolls_or_echoes = win != nullptr && (input_mode & IM_ECHO) != 0;
    Effect effect{{win, scrolls_or_echoes ? curscr : nullptr, scrolls_or_echoes ? newscr : nullptr},
                  true};
    const bool byte_only = in_.byte() % 8 == 0;
    try {
      if (byte_only) {
        const std::int16_t b = read_byte();
        require(b >= 0 && b <= 0xFF, "read_byte gave more than a byte");
        return effect;
      }
      const std::int16_t key = wgetch(win);
      require(key >= -1 && key <= KEY_CTL_PRTSC, "wgetch gave no key code");
      return effect.returned(key, -1);
    } catch (const pc::ScriptExhausted&) {
      // The program would wait for a key no one types.
    } catch (const pc::ProgramBreak&) {
      // Ctrl-C through DOS: the program would have ended here.
    }
    return effect;
  }

  void type_keys() {
    const int count = in_.byte() % 4;
    for (int i = 0; i < count; ++i) library_.host().type(in_.word());
  }

  // The adapter's display operations, called directly with any values: whatever they store lands
  // in display memory. The program then repaints from curscr.
  Effect adapter_display() {
    const std::uint8_t which = in_.byte();
    const std::uint16_t cell = in_.word();
    const auto a = static_cast<std::int16_t>(in_.word());
    const auto b = static_cast<std::int16_t>(in_.word());
    const auto c = static_cast<std::int16_t>(in_.word());
    const auto d = static_cast<std::int16_t>(in_.word());
    switch (which % 6) {
      case 0:
        vid_set_columns(a, id_record[0]);
        vid_put_cell(cell, b, c);
        vid_set_columns(COLS, id_record[0]);
        break;
      case 1:
        vid_put_cell(cell, b, c);
        break;
      case 2:
        vid_scroll_up(cell, a, b, c, d);
        break;
      case 3:
        vid_clear(cell, a, b);
        break;
      case 4:
        vid_set_cursor(a, b);
        break;
      default:
        vid_cursor_visible(a);
        break;
    }
    const std::uint32_t memory = monochrome_ ? 0x1000 : 0x4000;
    for (const pc::StoreEvent& event : log_) {
      require(event.kind != pc::StoreEvent::Kind::kStore || event.offset < memory,
              "a store outside display memory");
    }
    log_.clear();
    // The display changed behind the library's back: every cell may differ from curscr now.
    wrefresh(curscr);
    written_.fill(true);
    return Effect{{curscr, newscr}, true};
  }

  Effect adapter_keyboard() {
    type_keys();
    try {
      std::uint16_t word = 0;
      switch (in_.byte() % 5) {
        case 0:
          (void)kbd_ready();
          break;
        case 1:
          (void)kbd_read();
          break;
        case 2:
          (void)kbd_peek_enhanced(word);
          break;
        case 3:
          (void)kbd_read_enhanced();
          break;
        default:
          (void)kbd_store(in_.word());
          break;
      }
    } catch (const pc::ScriptExhausted&) {
      // As for wgetch: nothing typed that the read could take.
    }
    return Effect{{}, true};
  }

  // The mouse, started and stopped within the step, so that once the step is over the display
  // holds only what the library wrote: mouse reports of any buttons, places and wheel steps, keys,
  // a wgetch on the window with WF_MOUSE and WF_NODELAY, and the events, each of which names a
  // button and a cell of the screen.
  Effect mouse(Window* win) {
    require(mouse_on() == 3, "the headless PC's mouse has three buttons");
    const int reports = in_.byte() % 6;
    for (int i = 0; i < reports; ++i) {
      const std::uint8_t buttons = in_.byte();
      const auto row = static_cast<std::int16_t>(in_.word());
      const auto column = static_cast<std::int16_t>(in_.word());
      const auto wheel = static_cast<std::int8_t>(in_.byte());
      library_.host().mouse({.buttons = buttons, .row = row, .column = column, .wheel = wheel});
    }
    type_keys();
    const std::uint16_t flags = win != nullptr ? win->flags : 0;
    if (win != nullptr) set_window_flag(win, 1, WF_MOUSE | WF_NODELAY);
    const bool echoes = win != nullptr && (input_mode & IM_ECHO) != 0;
    const Effect effect{{win, echoes ? curscr : nullptr, echoes ? newscr : nullptr}, true};
    try {
      const std::int16_t key = wgetch(win);
      require((key >= -1 && key <= KEY_CTL_PRTSC) || key == KEY_MOUSE, "wgetch gave no key code");
    } catch (const pc::ProgramBreak&) {
      // Ctrl-C through DOS: the program would have ended here.
    }
    MouseEvent event{};
    while (getmouse(&event) == OK) {
      require(event.button >= BUTTON_LEFT && event.button <= BUTTON_WHEEL_DOWN && event.row >= 0 &&
                  event.row < kRows && event.column >= 0 && event.column < kColumns &&
                  (event.pressed == 0 || event.pressed == 1),
              "a mouse event off the screen or of no button");
    }
    mouse_off();
    if (win != nullptr) {
      set_window_flag(win, 0, WF_MOUSE | WF_NODELAY);
      set_window_flag(win, 1, flags & (WF_MOUSE | WF_NODELAY));
    }
    return effect;
  }

  void select_output() {
    // 0 BIOS output, -1 direct into the fitted adapter's memory, any other value the colour
    // adapter's memory.
    const auto method = static_cast<std::int16_t>(in_.word());
    // The monochrome machine has no colour adapter memory: cells stored there are lost, as on the
    // hardware. A program there asks the BIOS which adapter is fitted, as the demo does.
    vid_select(monochrome_ && method != 0 ? std::int16_t{-1} : method);
  }

  WENDRIL_UNCOVERED void check_windows() const {
    for (const Window* win : kept_) check_window(win);
    for (const Window* win : own_) check_window(win);
    check_window(curscr);
    check_window(newscr);
    // The foreign window too: the library keeps its region and cursor inside it like any other.
    Window* foreign = const_cast<ForeignWindow&>(foreign_).window();
    check_window(foreign);
    require((curscr->flags & (WF_CHANGED | WF_TOUCHED)) == (WF_CHANGED | WF_TOUCHED) &&
                curscr->firsty == 0 && curscr->firstx == 0 && curscr->lasty == kRows - 1 &&
                curscr->lastx == kColumns - 1,
            "curscr's change region is no longer the whole screen");
    const bool live = pending_window == nullptr || pending_window == curscr ||
                      pending_window == newscr || pending_window == foreign ||
                      std::find(kept_.begin(), kept_.end(), pending_window) != kept_.end() ||
                      std::find(own_.begin(), own_.end(), pending_window) != own_.end();
    require(live, "pending_window is no live window");
  }

  WENDRIL_UNCOVERED void check_images() {
    fuzz::require_on_page(log_);
    for (const pc::StoreEvent& event : log_) written_[event.offset / 2] = true;
    log_.clear();
    const terminal::Picture display = pc::snapshot();
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Cell shown = curscr->line[r][c];
        if (pending_window == nullptr && newscr->line[r][c] != shown) {
          report_cell("newscr differs from curscr with nothing pending", r, c, shown,
                      newscr->line[r][c]);
        }
        if (!written_[static_cast<std::size_t>(r * kColumns + c)]) continue;
        const std::uint16_t expected = fuzz::shown_cell(shown);
        const std::uint16_t actual = display.at(r, c);
        if (actual != expected)
          report_cell("display memory differs from curscr", r, c, expected, actual);
      }
    }
  }

  [[noreturn]] static void report_cell(const char* what, int row, int column,
                                       std::uint16_t expected, std::uint16_t actual) {
    std::fprintf(stderr,
                 "broken: %s at row %d, column %d: 0x%04" PRIX16 " expected, 0x%04" PRIX16
                 " found\n",
                 what, row, column, expected, actual);
    std::abort();
  }

  fuzz::KeptLibrary& library_;
  Input in_;
  bool monochrome_ = false;
  int cursor_visibility_ = 1;
  std::vector<Window*> kept_;      // stdscr first, then the kept windows
  std::vector<Window*> own_;       // made on the way with newwin, alloc_window or save_under
  std::vector<Window*> released_;  // released with delwin: only ever handed to delwin again
  bool released_now_ = false;      // the current operation released released_.back()
  ForeignWindow foreign_;
  std::vector<pc::StoreEvent> log_;
  std::vector<WindowCopy> copies_;
  std::array<bool, kCells> written_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::KeptLibrary library;
  Program program(library, data, size);
  program.run();
  return 0;
}
