// libFuzzer target for the screen library: every input is a small program that makes windows and
// runs operations on them, on the headless PC, with the library's contracts checked after every
// operation.
//
// Input: byte 0 chooses the machine (bit 0: the monochrome adapter) and whether output starts
// direct (bit 1); byte 1 how many windows newwin makes besides stdscr (0-5), each from four bytes
// (lines, columns, begy, begx; sizes and origins off the screen too, which must give null). Then
// operations follow until the input ends: a byte picks the operation, the next the window, and the
// operation reads what else it needs.
//
// Checked after every operation:
// - every cell output lands on the 80 x 25 page (the store log);
// - only the windows that the operation works on have changed (cells and row pointers), and only
//   refreshes, and output into a window that scrolls the display, reach the display;
// - every window lies on the screen, with its cursor inside it, its row pointers a permutation of
//   its rows and its change region inside it;
// - when nothing is pending, newscr equals curscr on every cell;
// - display memory shows curscr, with the attribute rule applied, on every cell written so far.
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
// written, after it every cell is. Scrolling moves display cells only after that clear.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
constexpr std::size_t kMaxWindows = 10;  // stdscr, the user windows and the saves made on the way
constexpr int kMaxSteps = 512;

// Flags that record the engine's own knowledge rather than an option of the application: whether
// the change region is valid or covers the whole window, and whether the window covers the screen.
// An application that set them would tell the engine something false, after which it may rightly
// skip cells; set_window_flag is given every other bit.
constexpr std::uint16_t kEngineFlags = WF_CHANGED | WF_TOUCHED | WF_FULLSCREEN;

// What the display holds before the program writes anything: no cell the library stores.
constexpr std::uint16_t kPowerOnPattern = 0x5EB1;

// save_under with a null window makes a window that is never released. A process makes this many
// for real; after them the target hands save_under a kept window made the way the null path makes
// one (newwin at the window's place, WF_LEAVE), so that a long run's memory stays flat.
constexpr int kRealNullSaves = 256;

enum class Op : std::uint8_t {
  kAddChar,
  kAddString,
  kMove,
  kMoveRelative,
  kClearToEndOfLine,
  kErase,
  kClear,
  kDeleteLine,
  kScroll,
  kScrollRegion,
  kSetFlag,
  kSetAttributes,
  kToggleNoNewline,
  kBox,
  kBoxRegion,
  kPrint,
  kMoveWindow,
  kSaveUnder,
  kTouch,
  kNoutRefresh,
  kUpdate,
  kRefresh,
  kSelectOutput,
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
  // A coordinate for `span` cells: mostly inside or one or two past it, sometimes far off.
  std::int16_t coordinate(int span) {
    constexpr std::array<std::int16_t, 8> kFar = {-1,     -2,    INT16_MIN, INT16_MAX,
                                                  -32767, 32766, 255,       256};
    const std::uint8_t b = byte();
    if (b >= 0x100 - kFar.size()) return kFar[b - (0x100 - kFar.size())];
    return static_cast<std::int16_t>(b % (span + 2));
  }
  // An offset that reaches a little past either side of `span` cells, or far off.
  std::int16_t offset(int span) {
    const std::uint8_t b = byte();
    if (b >= 0xF8) return b % 2 == 0 ? INT16_MIN : INT16_MAX;
    return static_cast<std::int16_t>(b % (2 * span + 3) - (span + 1));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What one operation may change: these windows, and the display when `display` is set. `updates`:
// the operation brings the display up to date, so the display has been cleared at least once.
struct Effect {
  std::array<const Window*, 3> windows{};
  bool display = false;
  bool updates = false;
  [[nodiscard]] bool allows(const Window* win) const {
    for (const Window* w : windows) {
      if (w == win) return true;
    }
    return false;
  }
};

class Program {
 public:
  Program(fuzz::KeptLibrary& library, int& real_null_saves, const std::uint8_t* data,
          std::size_t size)
      : library_(library), real_null_saves_(real_null_saves), in_(data, size) {}

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() { pc::set_store_log(nullptr); }

  void run() {
    const std::uint8_t machine = in_.byte();
    monochrome_ = (machine & 0x01) != 0;
    windows_.push_back(library_.start(monochrome_ ? 7 : 3));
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
      if (Window* win = library_.newwin_kept(lines, cols, begy, begx)) windows_.push_back(win);
    }
    if ((machine & 0x02) != 0) vid_select(-1);
    check_windows();
    check_images();

    for (int step = 0; step < kMaxSteps && !in_.done(); ++step) {
      take_copies();
      const pc::Counters calls = pc::counters();
      const Effect effect = step_once();
      for (const WindowCopy& copy : copies_) {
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
      // Only refreshes and scrolling change curscr, the display or whether a window is pending.
      if (effect.display) check_images();
    }
  }

 private:
  WENDRIL_UNCOVERED void take_copies() {
    copies_.resize(windows_.size() + 2);
    for (std::size_t i = 0; i < windows_.size(); ++i) copies_[i].take(windows_[i]);
    copies_[windows_.size()].take(curscr);
    copies_[windows_.size() + 1].take(newscr);
  }

  Effect step_once() {
    const auto op = static_cast<Op>(in_.byte() % static_cast<std::uint8_t>(Op::kCount));
    const std::uint8_t pick = in_.byte();
    Window* win = windows_[pick % windows_.size()];
    // Output changes only the window, unless it runs off a window whose scrolling follows on the
    // display.
    const bool scrolls = has(win, WF_SCROLL) && !has(win, WF_NOAUTO);
    const Effect output{{win, scrolls ? curscr : nullptr, scrolls ? newscr : nullptr}, scrolls};
    const Effect cells_only{{win}};
    switch (op) {
      case Op::kAddChar:
        waddch(win, in_.word());
        return output;
      case Op::kAddString:
        waddstr(win, in_.text(64).c_str());
        return output;
      case Op::kMove: {
        const std::int16_t y = in_.coordinate(win->maxy);
        wmove(win, y, in_.coordinate(win->maxx));
        return {};
      }
      case Op::kMoveRelative: {
        const std::int16_t dy = in_.offset(win->maxy);
        wmove_relative(win, dy, in_.offset(win->maxx));
        return {};
      }
      case Op::kClearToEndOfLine:
        wclrtoeol(win);
        return cells_only;
      case Op::kErase:
        werase(win);
        return cells_only;
      case Op::kClear:
        wclear(win);
        return cells_only;
      case Op::kDeleteLine:
        wdeleteln(win);
        return cells_only;
      case Op::kScroll:
        scroll(win);
        return output;
      case Op::kScrollRegion:
        set_scroll_region(win);
        return {};
      case Op::kSetFlag: {
        const auto on = static_cast<std::int16_t>(in_.byte() & 1);
        set_window_flag(win, on, static_cast<std::uint16_t>(in_.word() & ~kEngineFlags));
        return {};
      }
      case Op::kSetAttributes:
        win->attrs = static_cast<std::uint16_t>(in_.byte() << 8);
        return {};
      case Op::kToggleNoNewline:
        input_mode ^= IM_NONL;
        return {};
      case Op::kBox: {
        const Border border = next_border();
        box(win, border.vert, border.horiz);
        return cells_only;
      }
      case Op::kBoxRegion: {
        const Border border = next_border();
        const std::int16_t top = in_.coordinate(win->maxy);
        const std::int16_t left = in_.coordinate(win->maxx);
        const std::int16_t bottom = in_.coordinate(win->maxy);
        const std::int16_t right = in_.coordinate(win->maxx);
        wbox_region(win, border.vert, border.horiz, top, left, bottom, right);
        return cells_only;
      }
      case Op::kPrint: {
        const std::int16_t y = in_.coordinate(win->maxy);
        const std::int16_t x = in_.coordinate(win->maxx);
        const std::string text = in_.text(64);
        // Up to 765 columns of padding, so that the text also runs past the 511 characters
        // that formatted output holds.
        const int width = in_.byte() * 3;
        mvwprintw(win, y, x, "%s%*d", text.c_str(), width, static_cast<int>(in_.word()));
        return output;
      }
      case Op::kMoveWindow: {
        const std::int16_t y = in_.coordinate(LINES - win->maxy);
        mvwin(win, y, in_.coordinate(COLS - win->maxx));
        return {};
      }
      case Op::kSaveUnder:
        return save(win);
      case Op::kTouch:
        touchwin(win);
        return {};
      case Op::kNoutRefresh:
        wnoutrefresh(refresh_target(pick));
        return {{newscr}};
      case Op::kUpdate: {
        const bool pending = pending_window != nullptr;
        doupdate();
        return {{curscr}, true, pending};
      }
      case Op::kRefresh:
        wrefresh(refresh_target(pick));
        return {{curscr, newscr}, true, true};
      case Op::kSelectOutput:
        select_output(in_.byte());
        return {};
      case Op::kCount:
        break;
    }
    return {};
  }

  // Refreshes go to any window, curscr too (which rewrites the whole display); output never goes
  // into curscr or newscr, which stand for the display and the composed picture.
  Window* refresh_target(std::uint8_t pick) const {
    const std::size_t index = pick % (windows_.size() + 1);
    return index < windows_.size() ? windows_[index] : curscr;
  }

  // A region from a row to a row at or below it, or none.
  void set_scroll_region(Window* win) {
    const std::uint8_t choice = in_.byte();
    const std::uint8_t top_byte = in_.byte();
    const std::uint8_t bottom_byte = in_.byte();
    if (choice % 4 == 0) {
      win->scrtop = win->scrbot = 0;
      return;
    }
    const int top = top_byte % win->maxy;
    win->scrtop = static_cast<std::int16_t>(top);
    win->scrbot = static_cast<std::int16_t>(top + bottom_byte % (win->maxy - top));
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
    const std::size_t choice = in_.byte() % (windows_.size() + 1);
    Window* into = choice < windows_.size() ? windows_[choice] : nullptr;
    // Windows made on the way are kept to the end of the input: a bounded number of them keeps the
    // number of kept windows of each size bounded too.
    if (into == nullptr && windows_.size() == kMaxWindows) return {};
    const bool same_size = into != nullptr && into->maxy == win->maxy && into->maxx == win->maxx;
    bool made = false;
    if (into == nullptr && real_null_saves_ == 0) {
      into = library_.newwin_kept(win->maxy, win->maxx, win->begy, win->begx);
      set_window_flag(into, 1, WF_LEAVE);
      made = true;
    } else if (into == nullptr) {
      --real_null_saves_;
      made = true;
    }
    Window* saved = save_under(win, into);
    if (!made && !same_size) {
      require(saved == nullptr, "save_under filled a window of another size");
      return {};
    }
    require(saved != nullptr && (into == nullptr || saved == into), "save_under gave no window");
    require(!made || has(saved, WF_LEAVE), "a window made by save_under lacks WF_LEAVE");
    require(saved->begy == win->begy && saved->begx == win->begx,
            "save_under put the save elsewhere");
    for (int r = 0; r < win->maxy; ++r) {
      for (int c = 0; c < win->maxx; ++c) {
        require(saved->line[r][c] == newscr->line[win->begy + r][win->begx + c],
                "save_under saved other cells than newscr's");
      }
    }
    if (made) windows_.push_back(saved);
    return {{saved}};
  }

  void select_output(std::uint8_t choice) {
    // 0 BIOS output, -1 direct into the fitted adapter's memory, any other value the colour
    // adapter's memory.
    constexpr std::array<std::int16_t, 5> kMethods = {0, -1, 1, INT16_MAX, INT16_MIN};
    std::int16_t method = kMethods[choice % kMethods.size()];
    // The monochrome machine has no colour adapter memory: cells stored there are lost, as on the
    // hardware. A program there asks the BIOS which adapter is fitted, as the demo does.
    if (monochrome_ && method != 0) method = -1;
    vid_select(method);
  }

  WENDRIL_UNCOVERED void check_windows() const {
    for (const Window* win : windows_) check_window(win);
    check_window(curscr);
    check_window(newscr);
    require((curscr->flags & (WF_CHANGED | WF_TOUCHED)) == (WF_CHANGED | WF_TOUCHED) &&
                curscr->firsty == 0 && curscr->firstx == 0 && curscr->lasty == kRows - 1 &&
                curscr->lastx == kColumns - 1,
            "curscr's change region is no longer the whole screen");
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
  int& real_null_saves_;
  Input in_;
  bool monochrome_ = false;
  std::vector<Window*> windows_;  // stdscr first
  std::vector<pc::StoreEvent> log_;
  std::vector<WindowCopy> copies_;
  std::array<bool, kCells> written_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::KeptLibrary library;
  static int real_null_saves = kRealNullSaves;
  Program program(library, real_null_saves, data, size);
  program.run();
  return 0;
}
