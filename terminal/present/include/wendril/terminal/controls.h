// The control sequences the presenter sends that the rest of the host sends too, named once so
// that the two cannot drift apart. In a namespace of their own: short names, kept apart from a
// file's own constants.
#pragma once

#include <string>
#include <string_view>

namespace wendril::terminal::controls {

// Synchronized update (mode 2026): the terminal holds back what comes between the two and shows
// it at once, so that no half-drawn frame is seen.
inline constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
inline constexpr std::string_view kEndUpdate = "\x1b[?2026l";

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";

// Autowrap (DECAWM): the host keeps it off, so that writing the last column never scrolls; the
// presenter turns it on only for a repaint's rows.
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";

// SGR 0: every attribute off and the terminal's own colours.
inline constexpr std::string_view kResetPen = "\x1b[m";
// ED 2: every cell erased, in the pen's colours; the cursor stays where it is.
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kCursorHome = "\x1b[H";

// CUP: the cursor to `row`, `column` (from 0), for what is drawn outside the presenter (which
// prices its own moves without allocating).
inline std::string cursor_position(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// DECSCUSR: the cursor's shape and blink (0 the terminal's default), for what is sent outside
// the presenter.
inline std::string cursor_style(int style) { return "\x1b[" + std::to_string(style) + " q"; }

}  // namespace wendril::terminal::controls
