/*
 * Gives the end-to-end tests a model of the demo to hold against a real terminal screen. A test
 * keeps a View, passes each move it types through apply, and lets check_main compare the screen
 * with the picture that View stands for. The other readers go the opposite way and find the box or
 * the status text in what the screen shows. The rest describes how the demo is started and what
 * its help file should show.
 */
#include "demo_screen.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "picture_check.h"

namespace wendril::test::demo {
namespace {

constexpr char32_t kTopLeft = U'\u2554';
constexpr char32_t kTopRight = U'\u2557';
constexpr char32_t kBottomRight = U'\u255D';

// Help page control codes: they set attributes and show nothing.
constexpr std::array<unsigned char, 5> kHelpAttributeCodes = {0x02, 0x06, 0x0E, 0x12, 0x15};

}  // namespace

std::string_view key_of(Move move) {
  switch (move) {
    case Move::kUp:
      return kKeyUp;
    case Move::kDown:
      return kKeyDown;
    case Move::kLeft:
      return kKeyLeft;
    case Move::kRight:
      return kKeyRight;
  }
  return kKeyUp;
}

std::string_view key_name(Move move) {
  switch (move) {
    case Move::kUp:
      return "Up";
    case Move::kDown:
      return "Down";
    case Move::kLeft:
      return "Left";
    case Move::kRight:
      return "Right";
  }
  return "Up";
}

// Works on copies of the position, so a refused move leaves the view as it was: kUp at row 0 gives
// -1 and returns false. A test can therefore type keys past an edge and still expect the right
// place.
bool apply(View& view, Move move) {
  const int row = view.box_row + (move == Move::kDown) - (move == Move::kUp);
  const int column = view.box_column + (move == Move::kRight) - (move == Move::kLeft);
  if (row < 0 || row > kLastBoxRow || column < 0 || column > kLastBoxColumn) return false;
  view.box_row = row;
  view.box_column = column;
  return true;
}

terminal::Picture main_picture(const View& view) {
  return main_picture(view.box_row, view.box_column, view.status);
}

terminal::TerminalFeatures xterm_features() {
  terminal::TerminalFeatures features;
  features.colour = terminal::ColourDepth::kPalette256;
  features.cursor_shape = true;
  return features;
}

std::string check_main(const VtermScreen& screen, const View& view) {
  return compare_screen(screen, main_picture(view), xterm_features());
}

std::optional<std::pair<int, int>> find_box(const VtermScreen& screen) {
  // The bounds keep the far corners on the screen. Three corners must match, so a box that is cut
  // off is not found.
  for (int row = 0; row + kBoxRows <= screen.rows(); ++row) {
    for (int column = 0; column + kBoxColumns <= screen.columns(); ++column) {
      if (screen.cell(row, column).glyph == kTopLeft &&
          screen.cell(row, column + kBoxColumns - 1).glyph == kTopRight &&
          screen.cell(row + kBoxRows - 1, column + kBoxColumns - 1).glyph == kBottomRight) {
        return std::pair{row, column};
      }
    }
  }
  return std::nullopt;
}

std::string status_text(const VtermScreen& screen) {
  const std::string row = screen.row_text(0);
  const std::size_t first = row.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return row.substr(first, row.find_last_not_of(' ') - first + 1);
}

// Ends at the first newline, form feed or 0x1A, the DOS end-of-file mark. A file that cannot be
// opened gives an empty string.
std::string help_first_line(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    // Taken as unsigned so that bytes from 0x80 up do not turn negative.
    const auto c = static_cast<unsigned char>(*it);
    if (c == '\n' || c == 0x0C || c == 0x1A) break;
    if (c == '\r' || std::find(kHelpAttributeCodes.begin(), kHelpAttributeCodes.end(), c) !=
                         kHelpAttributeCodes.end()) {
      continue;
    }
    line += static_cast<char>(c);
  }
  return line;
}

std::string demo_program() { return WENDRIL_DEMO_PATH; }
std::string demo_folder() { return WENDRIL_DEMO_DIR; }

std::vector<std::string> user_environment() {
  return {"TERM=xterm-256color", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
}

PtyOptions demo_options() {
  PtyOptions options;
  options.program = demo_program();
  options.env = user_environment();
  options.cwd = demo_folder();
  return options;
}

}  // namespace wendril::test::demo
