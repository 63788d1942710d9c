// What the demo shows, written out from what a user is told it does, for checking the terminal
// that it runs in: the pattern, the status line, the box where it stands; and the keys a terminal
// sends for the demo's keys. Shared by the end-to-end tests and the byte/CPU measurements.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo_picture.h"
#include "pty_child.h"
#include "vterm_screen.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test::demo {

// What an xterm sends (cursor keys in normal mode).
inline constexpr std::string_view kKeyUp = "\x1b[A";
inline constexpr std::string_view kKeyDown = "\x1b[B";
inline constexpr std::string_view kKeyRight = "\x1b[C";
inline constexpr std::string_view kKeyLeft = "\x1b[D";
inline constexpr std::string_view kKeyF1 = "\x1bOP";
inline constexpr std::string_view kKeyF2 = "\x1bOQ";
inline constexpr std::string_view kKeyEnter = "\r";
inline constexpr std::string_view kKeyEsc = "\x1b";

// The main screen: where the box stands and what the status line says.
struct View {
  int box_row = kStartRow;
  int box_column = kStartColumn;
  std::string status = std::string(kWelcome);
  friend bool operator==(const View&, const View&) = default;
};

enum class Move { kUp, kDown, kLeft, kRight };
// The cursor key of a move.
std::string_view key_of(Move move);
// Moves the box one cell unless that would put it off the screen; whether it moved.
bool apply(View& view, Move move);
// The key's name as tmux (send-keys) and xdotool both spell it: "Up", "Down", "Left", "Right".
std::string_view key_name(Move move);

// One leg of a walk: a move, typed this many times.
struct Leg {
  Move move;
  int times;
};
// A walk that takes the box into every edge of the screen and along it, so that each kind of
// shift the presenter can send for a moved box is sent.
inline constexpr std::array<Leg, 7> kEdgeWalk{{{Move::kUp, 6},
                                               {Move::kRight, 9},
                                               {Move::kDown, 3},
                                               {Move::kLeft, 16},
                                               {Move::kDown, 18},
                                               {Move::kRight, 4},
                                               {Move::kUp, 3}}};

// The display as the demo leaves it in its main loop: the pattern on rows 1-24, the status line
// on row 0 (reverse video, two blanks either side), the titled box on top, the cursor hidden.
terminal::Picture main_picture(const View& view);

// What a terminal of type xterm-256color with nothing else said gets from the demo.
terminal::TerminalFeatures xterm_features();

// Empty when the screen shows `view`, else what differs.
std::string check_main(const VtermScreen& screen, const View& view);

// Where the top-left corner of the box is on the screen, if it shows one whole.
std::optional<std::pair<int, int>> find_box(const VtermScreen& screen);

// The status message the screen shows on row 0 (with the box away from it), without its blanks.
std::string status_text(const VtermScreen& screen);

// The first line of a help page file as the help screen shows it: its characters without the
// control codes.
std::string help_first_line(const std::string& path);

// The program and the folder it is run from, as a user starts it.
std::string demo_program();
std::string demo_folder();
// A user's environment in an xterm: TERM, and nothing that asks for other colours.
std::vector<std::string> user_environment();

// Options that start the demo as a user does, in an 80 x 25 terminal.
PtyOptions demo_options();

}  // namespace wendril::test::demo
