// Cursor movement at the fewest bytes: absolute, relative, or the one-byte controls.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "escape.h"
#include "wendril/terminal/picture.h"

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

// The presenter prices thousands of moves per frame and builds a few, so the sizes of the moves
// between places of the screen are worked out once, at compile time, from the formulas that
// append_move chooses by. A move is the shorter of the absolute one and its vertical plus its
// horizontal part. Columns of a starting place are indexed from -1, the column not known.
template <std::size_t Rows, std::size_t Columns>
using MoveSizeTable = std::array<std::array<std::uint8_t, Columns>, Rows>;
extern const MoveSizeTable<kRows, kColumns> kPositionSizes;           // [row][column], absolute
extern const MoveSizeTable<kRows, kRows> kVerticalSizes;              // [from row][row]
extern const MoveSizeTable<kColumns + 1, kColumns> kHorizontalSizes;  // [from column + 1][column]

// What append_move appends, counted by building nothing but the choice: for places the tables
// do not hold.
[[nodiscard]] int worked_out_move_size(CursorPlace from, int row, int column);

namespace detail {
constexpr bool on_screen(int row, int column) {
  return static_cast<unsigned>(row) < kRows && static_cast<unsigned>(column) < kColumns;
}
// Unknown, or a row of the screen with a column of the screen or the unknown one.
constexpr bool tabled(CursorPlace from) {
  return from.row < 0 ||
         (from.row < kRows && static_cast<unsigned>(from.column + 1) < kColumns + 1);
}
constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }
}  // namespace detail

// The sizes of what append_move would append from one place to the places of one row, without
// building it: the tables looked up once for the row, for pricing many moves along it.
class RowMoves {
 public:
  RowMoves(CursorPlace from, int row) : from_(from), row_(row) {
    if (!detail::on_screen(row, 0) || !detail::tabled(from)) return;
    absolute_ = kPositionSizes[detail::at(row)].data();
    if (from.row < 0) return;
    vertical_ = kVerticalSizes[detail::at(from.row)][detail::at(row)];
    horizontal_ = kHorizontalSizes[detail::at(from.column + 1)].data();
  }
  // The size of the move to `column`.
  [[nodiscard]] int to(int column) const {
    if (absolute_ == nullptr || static_cast<unsigned>(column) >= kColumns) {
      return worked_out_move_size(from_, row_, column);
    }
    const int absolute = absolute_[column];
    if (horizontal_ == nullptr) return absolute;
    return std::min(absolute, vertical_ + horizontal_[column]);
  }

 private:
  CursorPlace from_;
  int row_;
  const std::uint8_t* absolute_ = nullptr;    // null: not tabled, worked out
  const std::uint8_t* horizontal_ = nullptr;  // null: no relative move, the place is unknown
  int vertical_ = 0;
};

// The size of what append_move would append, without building it.
[[nodiscard]] inline int move_size(CursorPlace from, int row, int column) {
  return RowMoves(from, row).to(column);
}

}  // namespace wendril::terminal
