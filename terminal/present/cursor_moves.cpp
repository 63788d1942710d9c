#include "cursor_moves.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "wendril/terminal/picture.h"

namespace wendril::terminal {
namespace {

// A move is priced often and built once, so each way of moving is a kind with a size formula
// and a builder; the shortest kind is built.
enum class Vertical : std::uint8_t { kNone, kAbsolute, kDown, kLineFeeds, kUp, kReverseIndexes };
enum class Horizontal : std::uint8_t {
  kNone,
  kCarriageReturn,
  kAbsolute,
  kReturnThenRight,
  kRight,
  kLeft,
  kBackspaces
};

// A one-byte control repeated stays cheaper than its CSI form only for a few steps.
constexpr int kMaxRepeatedControls = 4;

struct Choice {
  int size;
  std::uint8_t kind;
};

template <typename Kind>
constexpr void consider(Choice& best, int size, Kind kind) {
  if (size < best.size) best = Choice{size, static_cast<std::uint8_t>(kind)};
}

constexpr Choice vertical_choice(int from_row, int row) {
  if (from_row == row) return Choice{0, static_cast<std::uint8_t>(Vertical::kNone)};
  Choice best{csi_count_size(row + 1), static_cast<std::uint8_t>(Vertical::kAbsolute)};  // VPA
  if (row > from_row) {
    const int down = row - from_row;
    consider(best, csi_count_size(down), Vertical::kDown);
    if (down <= kMaxRepeatedControls) consider(best, down, Vertical::kLineFeeds);
  } else {
    const int up = from_row - row;
    consider(best, csi_count_size(up), Vertical::kUp);
    // Reverse index moves up without scrolling everywhere but the top row, which it never
    // leaves here: the cursor starts below the target row.
    if (up <= kMaxRepeatedControls) consider(best, 2 * up, Vertical::kReverseIndexes);
  }
  return best;
}

constexpr Choice horizontal_choice(int from_column, int column) {
  if (from_column == column) return Choice{0, static_cast<std::uint8_t>(Horizontal::kNone)};
  if (column == 0) return Choice{1, static_cast<std::uint8_t>(Horizontal::kCarriageReturn)};
  Choice best{csi_count_size(column + 1), static_cast<std::uint8_t>(Horizontal::kAbsolute)};  // CHA
  consider(best, 1 + csi_count_size(column), Horizontal::kReturnThenRight);
  if (from_column >= 0) {
    if (column > from_column) {
      consider(best, csi_count_size(column - from_column), Horizontal::kRight);
    } else {
      const int left = from_column - column;
      consider(best, csi_count_size(left), Horizontal::kLeft);
      if (left <= kMaxRepeatedControls) consider(best, left, Horizontal::kBackspaces);
    }
  }
  return best;
}

// CUP, with row 1 and column 1 left out as defaults.
constexpr int position_size(int row, int column) {
  return 3 + (row != 0 ? digit_count(row + 1) : 0) +
         (column != 0 ? 1 + digit_count(column + 1) : 0);
}

void add_repeated(EscapeBuffer& out, std::string_view unit, int count) {
  for (int i = 0; i < count; ++i) out.add(unit);
}

void add_vertical(EscapeBuffer& out, Vertical kind, int from_row, int row) {
  switch (kind) {
    case Vertical::kNone:
      break;
    case Vertical::kAbsolute:
      out.add_count(row + 1, 'd');
      break;
    case Vertical::kDown:
      out.add_count(row - from_row, 'B');
      break;
    case Vertical::kLineFeeds:
      add_repeated(out, "\n", row - from_row);
      break;
    case Vertical::kUp:
      out.add_count(from_row - row, 'A');
      break;
    case Vertical::kReverseIndexes:
      add_repeated(out, "\x1bM", from_row - row);
      break;
  }
}

void add_horizontal(EscapeBuffer& out, Horizontal kind, int from_column, int column) {
  switch (kind) {
    case Horizontal::kNone:
      break;
    case Horizontal::kCarriageReturn:
      out.add('\r');
      break;
    case Horizontal::kAbsolute:
      out.add_count(column + 1, 'G');
      break;
    case Horizontal::kReturnThenRight:
      out.add('\r');
      out.add_count(column, 'C');
      break;
    case Horizontal::kRight:
      out.add_count(column - from_column, 'C');
      break;
    case Horizontal::kLeft:
      out.add_count(from_column - column, 'D');
      break;
    case Horizontal::kBackspaces:
      add_repeated(out, "\b", from_column - column);
      break;
  }
}

struct Plan {
  int size;
  bool absolute;
  Choice vertical;
  Choice horizontal;
};

// The shortest move: the full position, or the vertical part and the horizontal part, each
// priced by the function given (worked out, or looked up in the tables).
template <typename Absolute, typename Vertical, typename Horizontal>
Plan shortest_move(CursorPlace from, int row, int column, Absolute absolute, Vertical vertical,
                   Horizontal horizontal) {
  if (from.row == row && from.column == column) return Plan{0, false, {}, {}};
  Plan plan{absolute(), true, {}, {}};
  if (from.row >= 0) {
    const Choice v = vertical();
    const Choice h = horizontal();
    if (v.size + h.size < plan.size) plan = Plan{v.size + h.size, false, v, h};
  }
  return plan;
}

Plan plan_move(CursorPlace from, int row, int column) {
  return shortest_move(
      from, row, column, [&] { return position_size(row, column); },
      [&] { return vertical_choice(from.row, row); },
      [&] { return horizontal_choice(from.column, column); });
}

using detail::at;

// Each table is worked out on its own: together they take more steps than a compiler allows one
// constant evaluation.
constexpr MoveSizeTable<kRows, kColumns> position_sizes() {
  MoveSizeTable<kRows, kColumns> t{};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      t[at(r)][at(c)] = static_cast<std::uint8_t>(position_size(r, c));
    }
  }
  return t;
}

constexpr MoveSizeTable<kRows, kRows> vertical_sizes() {
  MoveSizeTable<kRows, kRows> t{};
  for (int from = 0; from < kRows; ++from) {
    for (int r = 0; r < kRows; ++r) {
      t[at(from)][at(r)] = static_cast<std::uint8_t>(vertical_choice(from, r).size);
    }
  }
  return t;
}

constexpr MoveSizeTable<kColumns + 1, kColumns> horizontal_sizes() {
  MoveSizeTable<kColumns + 1, kColumns> t{};
  for (int from = -1; from < kColumns; ++from) {
    for (int c = 0; c < kColumns; ++c) {
      t[at(from + 1)][at(c)] = static_cast<std::uint8_t>(horizontal_choice(from, c).size);
    }
  }
  return t;
}

// The kinds of move those sizes are for, so that building a move need not choose again.
constexpr MoveSizeTable<kRows, kRows> vertical_kinds() {
  MoveSizeTable<kRows, kRows> t{};
  for (int from = 0; from < kRows; ++from) {
    for (int r = 0; r < kRows; ++r) t[at(from)][at(r)] = vertical_choice(from, r).kind;
  }
  return t;
}

constexpr MoveSizeTable<kColumns + 1, kColumns> horizontal_kinds() {
  MoveSizeTable<kColumns + 1, kColumns> t{};
  for (int from = -1; from < kColumns; ++from) {
    for (int c = 0; c < kColumns; ++c) t[at(from + 1)][at(c)] = horizontal_choice(from, c).kind;
  }
  return t;
}

constinit const MoveSizeTable<kRows, kRows> kVerticalKinds = vertical_kinds();
constinit const MoveSizeTable<kColumns + 1, kColumns> kHorizontalKinds = horizontal_kinds();

// plan_move for the places the tables hold: the same choice, looked up.
Plan tabled_plan(CursorPlace from, int row, int column) {
  return shortest_move(
      from, row, column, [&] { return int{kPositionSizes[at(row)][at(column)]}; },
      [&] {
        return Choice{kVerticalSizes[at(from.row)][at(row)], kVerticalKinds[at(from.row)][at(row)]};
      },
      [&] {
        return Choice{kHorizontalSizes[at(from.column + 1)][at(column)],
                      kHorizontalKinds[at(from.column + 1)][at(column)]};
      });
}

}  // namespace

constinit const MoveSizeTable<kRows, kColumns> kPositionSizes = position_sizes();
constinit const MoveSizeTable<kRows, kRows> kVerticalSizes = vertical_sizes();
constinit const MoveSizeTable<kColumns + 1, kColumns> kHorizontalSizes = horizontal_sizes();

int worked_out_move_size(CursorPlace from, int row, int column) {
  return plan_move(from, row, column).size;
}

void append_move(EscapeBuffer& out, CursorPlace from, int row, int column) {
  // Most moves drawing a column of cells go down a row, or back a cell and down: nothing is
  // shorter than a line feed and a backspace, so those need no choosing.
  if (from.row >= 0 && row == from.row + 1 && row < kRows && from.column >= 0) {
    if (column == from.column) {
      out.add('\n');
      return;
    }
    if (column == from.column - 1) {
      out.add('\b');
      out.add('\n');
      return;
    }
  }
  const Plan plan = detail::on_screen(row, column) && detail::tabled(from)
                        ? tabled_plan(from, row, column)
                        : plan_move(from, row, column);
  if (plan.size == 0) return;
  if (plan.absolute) {
    out.add("\x1b[");
    if (row != 0) out.add_number(row + 1);
    if (column != 0) {
      out.add(';');
      out.add_number(column + 1);
    }
    out.add('H');
    return;
  }
  add_horizontal(out, static_cast<Horizontal>(plan.horizontal.kind), from.column, column);
  add_vertical(out, static_cast<Vertical>(plan.vertical.kind), from.row, row);
}

}  // namespace wendril::terminal
