// The presenter prices its choices without building them: a cursor move from tables (an attribute
// change, from the sizes of its parameters, is priced in every colour mode in the palette's
// tests). Each price must be the size of what would be built, for every place the presenter can
// meet, or it would choose wrongly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "cursor_moves.h"
#include "escape.h"
#include "look.h"
#include "palette.h"

namespace wendril::terminal {
namespace {

// Every place the cursor can be known at: unknown, a row with an unknown column (after the last
// column was written), and every cell.
std::vector<CursorPlace> starting_places() {
  std::vector<CursorPlace> places{{-1, -1}};
  for (int row = 0; row < kRows; ++row) {
    for (int column = -1; column < kColumns; ++column) places.push_back({row, column});
  }
  return places;
}

// Columns near both ends, where the one-byte controls and the defaults of 1 come in, and between.
constexpr std::array<int, 16> kColumnsTried = {0, 1,  2,  3,  4,  5,  6,  8,
                                               9, 10, 11, 40, 76, 77, 78, 79};

std::size_t built_move(CursorPlace from, int row, int column) {
  EscapeBuffer move;
  append_move(move, from, row, column);
  return move.size();
}

TEST(MovePrices, TheSizeOfEveryMoveIsTheSizeOfTheMoveBuilt) {
  for (const CursorPlace from : starting_places()) {
    for (int row = 0; row < kRows; ++row) {
      const RowMoves moves(from, row);
      for (const int column : kColumnsTried) {
        const auto built = static_cast<int>(built_move(from, row, column));
        ASSERT_EQ(move_size(from, row, column), built)
            << "from " << from.row << "," << from.column << " to " << row << "," << column;
        ASSERT_EQ(moves.to(column), built);
      }
    }
  }
}

// Places the tables do not hold are worked out the same way.
TEST(MovePrices, PlacesOffTheScreenAreWorkedOut) {
  const std::array<CursorPlace, 4> from = {{{25, 0}, {3, 80}, {40, 120}, {-1, -1}}};
  const std::array<CursorPlace, 3> to = {{{25, 0}, {0, 80}, {99, 99}}};
  for (const CursorPlace f : from) {
    for (const CursorPlace t : to) {
      EXPECT_EQ(move_size(f, t.row, t.column), static_cast<int>(built_move(f, t.row, t.column)));
    }
    EXPECT_EQ(move_size(f, 2, 2), static_cast<int>(built_move(f, 2, 2)));
  }
}

}  // namespace
}  // namespace wendril::terminal
