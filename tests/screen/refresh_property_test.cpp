// The refresh engine on many generated cases: random windows with random contents, random moves,
// and random mixes of wnoutrefresh, doupdate, wrefresh, save_under and clear requests. Beside the
// library runs a model of the two pictures (what the display must show, what is composed), kept by
// the refresh rules alone. After every update:
//  - the display shows the model's picture, with the attribute rule applied;
//  - the cells written are exactly the cells that differ between the picture before and after
//    (outside the rectangles an update scans, neither picture changes), except after a clear or a
//    refresh of curscr, which write every cell;
//  - the cursor is where the window that decides it says, or hidden;
// and every output setup (direct colour, BIOS, direct monochrome) shows the same pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "screen_support.h"
#include "support/screen_fixture.h"

namespace wendril::test {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// 25 x 80 = 2000 cells, which is also the count of writes the model expects from an update that
// writes the whole display.
constexpr int kCells = kRows * kColumns;
using Screen = std::array<Cell, kCells>;

constexpr int kCases = 200;
constexpr int kStepsPerCase = 60;

// A few cells, so that a fresh write often equals what is there already; 0x0020 and 0x0720 look
// the same on the display but are different cells, and both are written.
constexpr Cell kPalette[] = {0x0020, 0x0720, 0x0061, 0x0062, 0x7020,
                             0x7061, 0x1F62, 0x8861, 0x0861};

// Takes the engine's numbers with a plain remainder instead of a standard distribution, whose
// results differ between libraries. A seed therefore gives the same run everywhere, and a failing
// seed can be run again. below needs n above 0.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  bool chance(int percent) { return below(100) < percent; }
  Cell cell() { return kPalette[below(static_cast<int>(std::size(kPalette)))]; }

 private:
  std::mt19937 engine_;
};

// Inclusive rectangle in window coordinates; empty when y1 < y0.
struct Rect {
  int y0 = 0, x0 = 0, y1 = -1, x1 = -1;
  [[nodiscard]] bool empty() const { return y1 < y0; }
  // Grows to the smallest rectangle around both, so it can take in cells that did not change: (1,
  // 1) and (3, 5) give rows 1-3, columns 1-5. An empty rectangle is replaced, not merged, since
  // its 0 and -1 corners would stretch the result to the window's corner.
  void cover(const Rect& r) {
    if (empty()) {
      *this = r;
      return;
    }
    y0 = std::min(y0, r.y0);
    x0 = std::min(x0, r.x0);
    y1 = std::max(y1, r.y1);
    x1 = std::max(x1, r.x1);
  }
};

// A window of the run and what the model knows of it.
struct Tracked {
  Window* win;
  Rect dirty;          // every change since the window was last refreshed
  bool clear = false;  // its own clear request
  [[nodiscard]] Rect whole() const { return {0, 0, win->maxy - 1, win->maxx - 1}; }
  [[nodiscard]] bool fullscreen() const { return (win->flags & WF_FULLSCREEN) != 0; }
};

// What the model says one update must do. The defaults stand for an update that does nothing, and
// row and column have a meaning only with kShown.
struct ExpectedUpdate {
  std::uint64_t writes = 0;
  std::uint64_t clears = 0;
  enum class Cursor { kUnchanged, kHidden, kShown } cursor = Cursor::kUnchanged;
  int row = 0, column = 0;
};

int at(int row, int column) { return row * kColumns + column; }

// Runs the library and the model side by side through random steps. For an update the model goes
// first and gives the expected counts and cursor, then the library does the same and check_update
// compares. The random numbers drawn do not depend on the output setup, so one seed gives the same
// steps under each.
class RandomRun {
 public:
  RandomRun(std::uint32_t seed, const OutputSetup& setup) : random_(seed), setup_(setup) {}

  // The first fault found, or an empty string.
  std::string run() {
    start();
    // The run stops at the first fault, because after it the library and the model no longer agree
    // and later faults would say nothing new.
    for (step_ = 0; step_ < kStepsPerCase && fault_.empty(); ++step_) step();
    return fault_;
  }
  [[nodiscard]] const std::vector<Screen>& pictures() const { return pictures_; }

 private:
  void start() {
    reset_library();
    pc::install_headless(setup_.mode);
    initscr();
    vid_select(setup_.method);
    // Both pictures start as 0x0020, not 0x0720: the two look alike on the display, but a wrong
    // choice here would change the count of writes.
    shown_.fill(0x0020);
    composed_.fill(0x0020);
    clear_pending_ = true;  // initscr asks for the first update to clear the display

    windows_.push_back({stdscr, {}, false});
    // The cells below are stored without touch_region, here and in add_window. The model takes a
    // new window as wholly changed, so the library must do so too.
    windows_[0].dirty = windows_[0].whole();
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) stdscr->line[r][c] = random_.cell();
    }
    const int others = random_.between(1, 3);
    for (int i = 0; i < others; ++i) {
      const int rows = random_.between(1, 10);
      const int columns = random_.between(1, 30);
      add_window(rows, columns);
    }
    // A second window of full size, so that the full-screen rules are also tried on a window other
    // than stdscr.
    if (random_.chance(20)) add_window(kRows, kColumns);
    // The box and its save window are kept as indexes, because push_back may move the elements of
    // windows_.
    box_ = add_window(5, 12);
    Window* save = save_under(windows_[box_].win, nullptr);
    windows_.push_back({save, {}, false});
    save_ = windows_.size() - 1;
    model_save_under();
    // The starting point for the checks: only what is written, cleared or moved after this counts
    // for the steps.
    cursor_ = pc::snapshot();
    written_ = cells_written(setup_.method);
    clears_ = pc::counters().clears;
  }

  std::size_t add_window(int rows, int columns) {
    // The place is drawn so that the window fits: 10 rows can start at rows 0 to 15.
    const auto y = static_cast<std::int16_t>(random_.between(0, kRows - rows));
    const auto x = static_cast<std::int16_t>(random_.between(0, kColumns - columns));
    Window* win = newwin(static_cast<std::int16_t>(rows), static_cast<std::int16_t>(columns), y, x);
    if (random_.chance(25)) win->flags |= random_.chance(50) ? WF_LEAVE : WF_NOCURSOR;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) win->line[r][c] = random_.cell();
    }
    windows_.push_back({win, {}, false});
    windows_.back().dirty = windows_.back().whole();
    return windows_.size() - 1;
  }

  Tracked& any_window() { return windows_[static_cast<std::size_t>(random_.below(size()))]; }
  int size() const { return static_cast<int>(windows_.size()); }

  // Picks one operation by weight out of 100, for example 30 for writing cells and 3 for a refresh
  // of curscr. An operation that is not an update is followed by a check that it wrote nothing.
  void step() {
    const int pick = random_.below(100);
    if (pick < 30) {
      write_cells(any_window());
    } else if (pick < 36) {
      Tracked& t = any_window();
      touchwin(t.win);
      t.dirty = t.whole();
      expect_no_output("touchwin");
    } else if (pick < 44) {
      move(any_window());
    } else if (pick < 58) {
      Tracked& t = any_window();
      wnoutrefresh(t.win);
      model_wnoutrefresh(t);
      expect_no_output("wnoutrefresh");
    } else if (pick < 68) {
      const ExpectedUpdate expected = model_doupdate();
      doupdate();
      check_update("doupdate", expected);
    } else if (pick < 80) {
      Tracked& t = any_window();
      const ExpectedUpdate expected = model_wrefresh(t);
      wrefresh(t.win);
      check_update("wrefresh", expected);
    } else if (pick < 90) {
      move_box();
    } else if (pick < 94) {
      Tracked& t = any_window();
      // Moving the window's own cursor marks no cell as changed, yet the window's next refresh
      // must place the display's cursor by it.
      t.win->cury = static_cast<std::int16_t>(random_.below(t.win->maxy));
      t.win->curx = static_cast<std::int16_t>(random_.below(t.win->maxx));
    } else if (pick < 97) {
      Tracked& t = any_window();
      set_window_flag(t.win, 1, WF_CLEAR);
      t.clear = true;
    } else {
      const ExpectedUpdate expected = model_wrefresh_curscr();
      wrefresh(curscr);
      check_update("wrefresh(curscr)", expected);
    }
  }

  void write_cells(Tracked& t) {
    Window* win = t.win;
    Rect r;
    r.y0 = random_.below(win->maxy);
    r.x0 = random_.below(win->maxx);
    r.y1 = std::min(win->maxy - 1, r.y0 + random_.below(4));
    r.x1 = std::min(win->maxx - 1, r.x0 + random_.below(12));
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) win->line[y][x] = random_.cell();
    }
    // With WF_TOUCHED set no region is given, so the next refresh must pick up the new cells on
    // the strength of the flag alone. The model's rectangle grows in both cases.
    if ((win->flags & WF_TOUCHED) == 0) {
      touch_region(win, static_cast<std::int16_t>(r.y0), static_cast<std::int16_t>(r.x0),
                   static_cast<std::int16_t>(r.y1), static_cast<std::int16_t>(r.x1));
    }
    t.dirty.cover(r);
    expect_no_output("writing cells");
  }

  void move(Tracked& t) {
    // The range goes two cells past each edge, so some moves must be refused: a window of 5 rows
    // fits at row 20 (20 + 5 = 25) but not at row 21.
    const int y = random_.between(-2, kRows + 1);
    const int x = random_.between(-2, kColumns + 1);
    const bool fits = y >= 0 && x >= 0 && y + t.win->maxy <= kRows && x + t.win->maxx <= kColumns;
    const Window before = *t.win;
    const std::int16_t result =
        mvwin(t.win, static_cast<std::int16_t>(y), static_cast<std::int16_t>(x));
    if (result != (fits ? OK : ERR)) return fail("mvwin result");
    if (fits) {
      if (t.win->begy != y || t.win->begx != x) return fail("mvwin place");
      // A moved window counts as wholly changed, even when the new place is the old one. Nothing
      // is marked for the cells it leaves, so the old picture stays there until something else is
      // drawn over it.
      t.dirty = t.whole();
    } else if (t.win->begy != before.begy || t.win->begx != before.begx) {
      return fail("mvwin moved a window it refused");
    }
    expect_no_output("mvwin");
  }

  // The demo's way of moving a window over a background.
  void move_box() {
    // The order matters: the background must be saved before the box is drawn over it. Afterwards
    // wnoutrefresh(save) puts it back in newscr only, and it stays pending, so a following
    // wrefresh shows the background and the moved box in one update.
    Tracked& box = windows_[box_];
    Tracked& save = windows_[save_];
    if (save_under(box.win, save.win) != save.win) return fail("save_under result");
    model_save_under();
    touchwin(box.win);
    box.dirty = box.whole();
    const ExpectedUpdate expected = model_wrefresh(box);
    wrefresh(box.win);
    check_update("box wrefresh", expected);
    wnoutrefresh(save.win);
    model_wnoutrefresh(save);
    move(box);
  }

  // --- The model ---

  // Copies a rectangle of the window into the picture; the number of cells that changed.
  static std::uint64_t copy(const Tracked& t, const Rect& r, Screen& to) {
    std::uint64_t changed = 0;
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) {
        Cell& cell = to[static_cast<std::size_t>(at(t.win->begy + y, t.win->begx + x))];
        changed += cell != t.win->line[y][x] ? 1u : 0u;
        cell = t.win->line[y][x];
      }
    }
    return changed;
  }

  // Checks as well as models: the library's save window must hold the composed picture at the
  // box's place, which is newscr and not what the display shows. It must run straight after
  // save_under, before composed_ changes.
  void model_save_under() {
    const Tracked& box = windows_[box_];
    Tracked& save = windows_[save_];
    for (int y = 0; y < box.win->maxy; ++y) {
      for (int x = 0; x < box.win->maxx; ++x) {
        const Cell expected =
            composed_[static_cast<std::size_t>(at(box.win->begy + y, box.win->begx + x))];
        if (save.win->line[y][x] != expected) return fail("save_under cells");
      }
    }
    if (save.win->begy != box.win->begy || save.win->begx != box.win->begx) {
      return fail("save_under place");
    }
    save.dirty = save.whole();
  }

  void model_wnoutrefresh(Tracked& t) {
    // The last window given before the update decides the cursor, even if it had nothing to copy.
    pending_ = &t;
    pending_curscr_ = false;
    // The request moves from the window to the next update, so it is carried out once.
    if (t.clear) clear_pending_ = true;
    t.clear = false;
    if (!t.dirty.empty()) copy(t, t.dirty, composed_);
    t.dirty = {};
  }

  void model_wnoutrefresh_curscr() {
    // What was composed but not yet shown is lost here, since newscr becomes a copy of curscr.
    composed_ = shown_;
    pending_ = nullptr;
    pending_curscr_ = true;
  }

  ExpectedUpdate model_doupdate() {
    ExpectedUpdate e;
    // With nothing pending, doupdate does nothing at all, and a waiting clear request stays for a
    // later update.
    if (pending_ == nullptr && !pending_curscr_) return e;
    bool force = pending_curscr_;
    if (clear_pending_) {
      e.clears = 1;
      clear_pending_ = false;
      force = true;
    }
    const Cell* before = shown_.data();
    const Cell* after = composed_.data();
    std::uint64_t changed = 0;
    for (int i = 0; i < kCells; ++i) changed += before[i] != after[i] ? 1u : 0u;
    // After a clear, or when curscr is pending, all 2000 cells are written, including those that
    // are equal. Otherwise only the differences count, however many windows were composed.
    e.writes = force ? kCells : changed;
    shown_ = composed_;
    if (pending_curscr_) {
      cursor_for_curscr(e);
    } else {
      cursor_for(*pending_, e);
    }
    pending_ = nullptr;
    pending_curscr_ = false;
    return e;
  }

  ExpectedUpdate model_wrefresh(Tracked& t) {
    // With something pending, the window joins it in newscr and all of it comes out in one update.
    // With nothing pending, the window goes straight to the display, and only its own changes
    // count.
    if (pending_ != nullptr || pending_curscr_) {
      model_wnoutrefresh(t);
      return model_doupdate();
    }
    ExpectedUpdate e;
    // A narrow window's clear request stands for the whole display.
    if (t.clear && !t.fullscreen()) {
      t.clear = false;
      clear_pending_ = true;
    }
    if (clear_pending_) {
      // A full-screen window takes the waiting clear as its own and goes on to the branch below.
      // With a smaller one the rest of the display must come back after the clear, so its changes
      // are merged into the shown picture and all of that is written.
      if (t.fullscreen()) {
        clear_pending_ = false;
        t.clear = true;
      } else {
        if (!t.dirty.empty()) copy(t, t.dirty, shown_);
        t.dirty = {};
        composed_ = shown_;
        clear_pending_ = false;
        e.clears = 1;
        e.writes = kCells;
        cursor_for(t, e);
        return e;
      }
    }
    if (t.clear) {
      t.clear = false;
      e.clears = 1;
      // Only a full-screen window gets here with its request still set. After the clear every cell
      // of it is written, so the number of changed cells that copy returns is ignored.
      e.writes = static_cast<std::uint64_t>(t.win->maxy * t.win->maxx);
      copy(t, t.whole(), shown_);
    } else if (!t.dirty.empty()) {
      e.writes = copy(t, t.dirty, shown_);
    }
    t.dirty = {};
    // A direct refresh leaves newscr equal to curscr, so the next wnoutrefresh composes on top of
    // what is shown.
    composed_ = shown_;
    cursor_for(t, e);
    return e;
  }

  ExpectedUpdate model_wrefresh_curscr() {
    if (pending_ != nullptr || pending_curscr_) {
      model_wnoutrefresh_curscr();
      return model_doupdate();
    }
    ExpectedUpdate e;
    // With nothing pending, the display is written again from curscr and neither picture changes,
    // so only the counts and the cursor are expected to show it.
    e.writes = kCells;
    if (clear_pending_) {
      clear_pending_ = false;
      e.clears = 1;
    }
    cursor_for_curscr(e);
    return e;
  }

  void cursor_for(const Tracked& t, ExpectedUpdate& e) {
    // A window that hides the cursor leaves the remembered place alone, so a later refresh of
    // curscr shows the cursor where it was last visible.
    if ((t.win->flags & (WF_LEAVE | WF_NOCURSOR)) != 0) {
      e.cursor = ExpectedUpdate::Cursor::kHidden;
      return;
    }
    e.cursor = ExpectedUpdate::Cursor::kShown;
    e.row = cursor_row_ = t.win->begy + t.win->cury;
    e.column = cursor_column_ = t.win->begx + t.win->curx;
  }

  // curscr decides the cursor: it goes back where it was last placed.
  void cursor_for_curscr(ExpectedUpdate& e) const {
    e.cursor = ExpectedUpdate::Cursor::kShown;
    e.row = cursor_row_;
    e.column = cursor_column_;
  }

  // --- Checks ---

  void fail(const std::string& what) {
    // The first fault is kept, as later ones in the same step may only follow from it.
    if (!fault_.empty()) return;
    std::ostringstream out;
    out << setup_.name << ", step " << step_ << ": " << what;
    fault_ = out.str();
  }

  // Compares with the totals left by the last check_update, so anything written since then is put
  // down to this operation.
  void expect_no_output(const char* operation) {
    if (cells_written(setup_.method) != written_ || pc::counters().clears != clears_) {
      fail(std::string(operation) + " wrote to the display");
    }
  }

  // Must follow each update, because it moves the totals and the remembered cursor forward for the
  // next check. All that is wrong with one update is gathered into a single message.
  void check_update(const char* operation, const ExpectedUpdate& e) {
    const terminal::Picture picture = pc::snapshot();
    const std::uint64_t writes = cells_written(setup_.method) - written_;
    const std::uint64_t clears = pc::counters().clears - clears_;
    written_ += writes;
    clears_ += clears;
    std::ostringstream out;
    if (writes != e.writes) out << " wrote " << writes << " cells, expected " << e.writes << ";";
    if (clears != e.clears) out << " cleared " << clears << " times, expected " << e.clears << ";";
    // Raw pointers: these loops run for every update of every case.
    const std::uint16_t* display = picture.cells.data();
    const Cell* shown = shown_.data();
    int wrong = 0, first_wrong = -1;
    for (int i = 0; i < kCells; ++i) {
      // The display holds cells after the attribute rule, so the model's cell goes through
      // displayed first. An index i stands for row i / 80 and column i % 80: 487 is (6, 7).
      if (display[i] != displayed(shown[i])) {
        if (first_wrong < 0) first_wrong = i;
        ++wrong;
      }
    }
    if (wrong != 0) {
      out << " " << wrong << " cells wrong on the display, the first at (" << first_wrong / kColumns
          << ", " << first_wrong % kColumns << ");";
    }
    // These two are compared cell for cell without the attribute rule, so a 0x0020 in place of a
    // 0x0720 is found here though the display looks the same.
    if (!holds(newscr, composed_)) out << " newscr differs from the composed picture;";
    if (!holds(curscr, shown_)) out << " curscr differs from the shown picture;";
    if (pending_window != nullptr) out << " a window is still pending;";
    switch (e.cursor) {
      case ExpectedUpdate::Cursor::kUnchanged:
        if (picture.cursor_visible() != cursor_.cursor_visible() ||
            picture.cursor_row != cursor_.cursor_row ||
            picture.cursor_column != cursor_.cursor_column) {
          out << " the cursor moved;";
        }
        break;
      case ExpectedUpdate::Cursor::kHidden:
        if (picture.cursor_visible()) out << " the cursor shows;";
        break;
      case ExpectedUpdate::Cursor::kShown:
        if (!picture.cursor_visible() || picture.cursor_row != e.row ||
            picture.cursor_column != e.column) {
          out << " the cursor is not shown at (" << e.row << ", " << e.column << ");";
        }
        break;
    }
    cursor_ = picture;
    // One picture is kept per update, even for a doupdate with nothing to do, so that the same
    // index means the same update in each setup.
    pictures_.push_back(picture.cells);
    if (!out.str().empty()) fail(std::string(operation) + ":" + out.str());
  }

  static bool holds(const Window* screen, const Screen& picture) {
    for (int r = 0; r < kRows; ++r) {
      // A window's rows are reached through separate pointers while the model's picture is one
      // block, so they are compared row by row.
      if (std::memcmp(screen->line[r], picture.data() + at(r, 0), kColumns * sizeof(Cell)) != 0) {
        return false;
      }
    }
    return true;
  }

  Random random_;
  OutputSetup setup_;
  std::vector<Tracked> windows_;
  std::size_t box_ = 0;
  std::size_t save_ = 0;
  Screen shown_{};     // curscr: what the display shows, before the attribute rule
  Screen composed_{};  // newscr
  bool clear_pending_ = false;
  // Points into windows_, which must not grow after start. It is null while curscr is pending, so
  // the two pending members are never set together.
  Tracked* pending_ = nullptr;
  bool pending_curscr_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;  // where the cursor was last shown
  terminal::Picture cursor_{};              // the display after the last update, for its cursor
  std::uint64_t written_ = 0;
  std::uint64_t clears_ = 0;
  std::vector<Screen> pictures_;
  std::string fault_;
  int step_ = 0;
};

TEST(RefreshProperty, EveryUpdateShowsTheComposedPictureWritingOnlyTheCellsThatDiffer) {
  for (std::uint32_t seed = 1; seed <= kCases; ++seed) {
    std::vector<Screen> first_pictures;
    for (const OutputSetup& setup : kOutputSetups) {
      RandomRun run(seed, setup);
      const std::string fault = run.run();
      ASSERT_EQ(fault, "") << "seed " << seed;
      // The first setup's pictures are the reference for the others under the same seed.
      if (&setup == &kOutputSetups[0]) {
        first_pictures = run.pictures();
        continue;
      }
      // Checked before the loop, which indexes both lists by the length of the first.
      ASSERT_EQ(run.pictures().size(), first_pictures.size()) << "seed " << seed;
      for (std::size_t i = 0; i < first_pictures.size(); ++i) {
        ASSERT_TRUE(run.pictures()[i] == first_pictures[i])
            << "seed " << seed << ": " << setup.name << " shows another picture after update " << i;
      }
    }
  }
}

}  // namespace
}  // namespace wendril::test
