// The demo's main loop and the bouncing box.
//
// The box is moved over the background the way the refresh engine is built for: before the box is
// shown, save_win captures from newscr what lies under the box's place; after each key save_win is
// given back to newscr, pending, so the next refresh of the box is one update that puts the
// background back where the box was and draws the box where it is, writing only the cells that
// differ between the two pictures.
#include "demo.h"

#include <array>
#include <cstdint>

#include "bounce.h"
#include "help_page.h"
#include "wendril/adapter.h"
#include "wendril/pc_services.h"
#include "wendril/screen.h"

namespace wendril::demo {
namespace {

constexpr const char* kWelcomeMessage = "<Enter> turns bounce on.  Hit F1 for more help.";
constexpr const char* kHelpErrorMessage = "Error setting up help window";
constexpr const char* kBiosMessage = "Now using BIOS updating";
constexpr const char* kDirectMessage = "Now using DIRECT updating";
constexpr const char* kBouncingMessage = "Hit any key to stop bouncing";

// vid_select's output methods.
constexpr std::int16_t kDirectVideo = -1;
constexpr std::int16_t kBiosVideo = 0;

// The box: 5 x 12 cells in reverse video with a double-line border, first at row 5, column 5.
constexpr std::int16_t kBoxRows = 5;
constexpr std::int16_t kBoxColumns = 12;
constexpr std::int16_t kBoxStartRow = 5;
constexpr std::int16_t kBoxStartColumn = 5;
constexpr Cell kBoxVertical = 0x70BA;    // double vertical line
constexpr Cell kBoxHorizontal = 0x70CD;  // double horizontal line

struct Title {
  std::int16_t row;
  std::int16_t column;
  const char* text;
};
constexpr std::array<Title, 3> kBoxTitles = {{
    {1, 1, "Quillmoor"},
    {2, 2, "Wendril"},
    {3, 3, "Demo"},
}};

// Enter reads as 0x0A through the default newline translation, and as 0x0D without it.
constexpr std::int16_t kNewlineKey = 0x0A;
constexpr std::int16_t kReturnKey = 0x0D;

struct BoxMove {
  std::int16_t key;
  std::int16_t dy;
  std::int16_t dx;
};
constexpr std::array<BoxMove, 4> kBoxMoves = {{
    {KEY_DOWN, 1, 0},
    {KEY_UP, -1, 0},
    {KEY_LEFT, 0, -1},
    {KEY_RIGHT, 0, 1},
}};

// The DOS console services that the bounce uses (int 21h).
constexpr std::uint8_t kDosInputStatus = 0x0B;
constexpr std::uint8_t kDosFlushThenInput = 0x0C;
constexpr std::uint8_t kDosDirectConsoleIo = 0x06;
constexpr std::uint8_t kDosDirectInput = 0xFF;  // DL of 06h: read a key without waiting

// Whether a key waits, without taking it.
bool key_waiting() {
  pc::Regs r;
  r.ah = kDosInputStatus;
  pc::int21(r);
  return r.al != 0;
}

// Empties the keyboard buffer, what the user has typed ahead included.
void flush_keyboard() {
  pc::Regs r;
  r.ah = kDosFlushThenInput;
  r.al = kDosDirectConsoleIo;
  r.dl = kDosDirectInput;
  pc::int21(r);
}

std::int16_t sum(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a + b); }

class Demo {
 public:
  explicit Demo(const DemoOptions& options) : options_(options) {}

  int run() {
    start_up();
    for (;;) {
      show_box();
      const std::int16_t key = wgetch(stdscr);
      wnoutrefresh(save_win_);
      if (!act(key)) break;
    }
    endwin();
    return 0;
  }

 private:
  void start_up() {
    initscr();
    vid_select(direct_video_);
    set_window_flag(stdscr, 1, WF_KEYPAD);
    status_line(kWelcomeMessage);
    draw_background();
    wnoutrefresh(stdscr);

    box_win_ = newwin(kBoxRows, kBoxColumns, box_y_, box_x_);
    box_win_->attrs = A_REVERSE;
    wclear(box_win_);
    for (const Title& title : kBoxTitles) {
      if (wmove(box_win_, title.row, title.column) == OK) waddstr(box_win_, title.text);
    }
    set_window_flag(box_win_, 1, WF_LEAVE);
    box(box_win_, kBoxVertical, kBoxHorizontal);
    save_win_ = save_under(box_win_, nullptr);
  }

  // Every background row reads the characters 0x20 onwards, one per column.
  static void draw_background() {
    for (std::int16_t r = 1; r < LINES; ++r) {
      for (std::int16_t c = 0; c < COLS; ++c) {
        if (wmove(stdscr, r, c) == OK) waddch(stdscr, static_cast<Cell>(c + 0x20));
      }
    }
  }

  // The message in reverse video on row 0. stdscr has no WF_LEAVE, so the cursor shows after the
  // message until the box is refreshed again.
  static void status_line(const char* message) {
    wmove(stdscr, 0, 0);
    wclrtoeol(stdscr);
    stdscr->attrs |= A_REVERSE;
    printw("  %s  ", message);
    stdscr->attrs = A_NORMAL;
    wrefresh(stdscr);
  }

  // Captures the background under the box's place and shows the box; when save_win (or the
  // background) is pending this is one update that also erases the box where it no longer stands.
  void show_box() {
    save_under(box_win_, save_win_);
    touchwin(box_win_);
    wrefresh(box_win_);
  }

  // False for a key that the demo does not handle, which ends it.
  bool act(std::int16_t key) {
    for (const BoxMove& move : kBoxMoves) {
      if (move.key == key) {
        move_box(move);
        return true;
      }
    }
    if (key == kNewlineKey || key == kReturnKey) {
      bounce();
      status_line(kWelcomeMessage);
      return true;
    }
    if (key == KEY_F(1)) {
      if (show_help(help_, options_.help_file.c_str()) == 0) status_line(kHelpErrorMessage);
      return true;
    }
    if (key == KEY_F(2)) {
      switch_output();
      return true;
    }
    return false;
  }

  // mvwin refuses a place off the screen, and the box stays.
  void move_box(const BoxMove& move) {
    if (mvwin(box_win_, sum(box_y_, move.dy), sum(box_x_, move.dx)) == OK) {
      box_y_ = sum(box_y_, move.dy);
      box_x_ = sum(box_x_, move.dx);
    }
  }

  // The message goes out before the method changes, so it is written by the old one.
  void switch_output() {
    const bool to_bios = direct_video_ == kDirectVideo;
    direct_video_ = to_bios ? kBiosVideo : kDirectVideo;
    status_line(to_bios ? kBiosMessage : kDirectMessage);
    vid_select(direct_video_);
  }

  // Moves the box diagonally, reflecting it off the screen's edges, until a key is pressed; every
  // other run reflects at random. The key that stops it, and any typed ahead, are thrown away.
  void bounce() {
    std::int16_t dy = 1;
    std::int16_t dx = 1;
    status_line(kBouncingMessage);
    StepPacer pacer(options_.step_period, StepPacer::Clock::now());
    while (!key_waiting()) {
      if (mvwin(box_win_, sum(box_y_, dy), sum(box_x_, dx)) == OK) {
        box_y_ = sum(box_y_, dy);
        box_x_ = sum(box_x_, dx);
      } else if (mvwin(box_win_, sum(box_y_, dy), box_x_) == ERR) {
        reflect(dy);
      } else {
        // The column is blocked: the box has slid one step along the edge, and the next step
        // starts again from the tracked position, which stays where it was.
        reflect(dx);
      }
      show_box();
      wnoutrefresh(save_win_);
      // Waiting before the key test, not after it, lets a key pressed during the wait end the run
      // without one more step; the key test is also what shows the step on a terminal.
      pacer.wait_for_next_step();
    }
    random_bounce_ = !random_bounce_;
    flush_keyboard();
  }

  void reflect(std::int16_t& step) {
    step = static_cast<std::int16_t>(-step);
    if (random_bounce_) step = adjust_step(step, random_.draw());
  }

  const DemoOptions& options_;
  std::int16_t direct_video_ = kDirectVideo;
  bool random_bounce_ = false;
  BounceRandom random_;
  Window* box_win_ = nullptr;
  Window* save_win_ = nullptr;
  std::int16_t box_y_ = kBoxStartRow;
  std::int16_t box_x_ = kBoxStartColumn;
  HelpPage help_;
};

}  // namespace

int run_demo(const DemoOptions& options) { return Demo(options).run(); }

}  // namespace wendril::demo
