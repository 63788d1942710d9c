// Cursor movement at the fewest bytes: absolute, relative, or the one-byte controls.
#pragma once

#include "escape.h"

namespace wendril::terminal {

// Where the terminal's cursor is, as far as the presenter knows. A row of -1 means nothing is
// known. A column of -1 with a known row is the state after writing the last column: the cursor
// stays in its row (autowrap is off), but terminals disagree on its column until a move that
// sets the column outright.
struct CursorPlace {
  int row = -1;
  int column = -1;
  friend bool operator==(CursorPlace, CursorPlace) = default;
};

// Appends the shortest sequence that takes the cursor from `from` to (row, column), 0-based.
// Appends nothing when it is there already. Line feed moves straight down (the host turns output
// processing off) and never scrolls here, as it only ever moves to a row of the picture.
void append_move(EscapeBuffer& out, CursorPlace from, int row, int column);

// The size of what append_move would append, without building it.
[[nodiscard]] int move_size(CursorPlace from, int row, int column);

}  // namespace wendril::terminal
