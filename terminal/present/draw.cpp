#include "draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace wendril::terminal::drawing {
namespace {

void apply_cells(Looks& looks, const CellShift& s) {
  Look* row = looks.data() + s.row * kColumns;
  const int n = std::abs(s.by);
  const auto moved = static_cast<std::size_t>(s.last - s.first + 1 - n);
  if (s.by > 0) {
    std::memmove(row + s.first + n, row + s.first, moved * sizeof(Look));
    std::fill(row + s.first, row + s.first + n, kUnknownLook);
  } else {
    std::memmove(row + s.first, row + s.first + n, moved * sizeof(Look));
    std::fill(row + s.last + 1 - n, row + s.last + 1, kUnknownLook);
  }
}

// A control of a cell shift: at (row, column), `count` cells.
struct CellEdit {
  int row;
  int column;
  int count;
};

// The deletions and insertions that make the cell shifts. A span moved right loses its last
// cells by a deletion, which pulls the rest of the row left, and an insertion at its start
// pushes it back: the cells right of the span end where they were (on a wider terminal too).
// Moved left, the deletion is at its start and the insertion at its end. Deleting first keeps
// every cell of the row on the screen between the two. Each kind is made column by column, so
// that the cursor goes straight down between them.
// On a terminal that ends where the picture does, nothing lies right of a span that reaches the
// last column: the cells pushed off it need no deletion, nor the blanks pulled in an insertion.
struct CellEdits {
  std::size_t deletion_count = 0;
  std::size_t insertion_count = 0;
  std::array<CellEdit, kRows> deletions;
  std::array<CellEdit, kRows> insertions;
};

// The edits come in row order and mostly share a column: an insertion sort finds them all but
// sorted.
void sort_edits(std::array<CellEdit, kRows>& edits, std::size_t count) {
  const auto before = [](const CellEdit& a, const CellEdit& b) {
    return a.column != b.column ? a.column < b.column : a.row < b.row;
  };
  for (std::size_t i = 1; i < count; ++i) {
    const CellEdit e = edits[i];
    std::size_t j = i;
    for (; j > 0 && before(e, edits[j - 1]); --j) edits[j] = edits[j - 1];
    edits[j] = e;
  }
}

CellEdits edits_of(const Frame& frame, const Plan& plan) {
  CellEdits edits;
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    const CellShift& s = plan.cell_shifts[i];
    const int n = std::abs(s.by);
    const bool at_edge = frame.exact_width && s.last == kColumns - 1;
    const int del = s.by > 0 ? s.last + 1 - n : s.first;
    const int ins = s.by > 0 ? s.first : s.last + 1 - n;
    // Written in insert mode, the cells that enter are inserted wherever they are.
    if (!(at_edge && s.by > 0)) edits.deletions[edits.deletion_count++] = CellEdit{s.row, del, n};
    if (!(at_edge && s.by < 0 && !plan.insert_mode)) {
      edits.insertions[edits.insertion_count++] = CellEdit{s.row, ins, n};
    }
  }
  sort_edits(edits.deletions, edits.deletion_count);
  sort_edits(edits.insertions, edits.insertion_count);
  return edits;
}

// Where the insertions of one column start: at the first the pen draws as it stands, so that
// the pen changes once on the way down the column (and back at its top) rather than twice.
template <typename Sink>
std::size_t first_insertion(const Frame& frame, const CellEdits& edits,
                            const Painter<Sink>& painter) {
  const std::size_t count = edits.insertion_count;
  if (count == 0) return 0;
  const int column = edits.insertions[0].column;
  std::size_t first = count;
  for (std::size_t i = 0; i < count; ++i) {
    const CellEdit& e = edits.insertions[i];
    if (e.column != column) return 0;
    if (first == count && painter.draws(frame.at(e.row, e.column))) first = i;
  }
  return first == count ? 0 : first;
}

// Whether the deletions, where they go down one column row after row, are cheaper made from the
// bottom up: the moves to the column and from it to `next` may be shorter that way, though each
// step up costs more than a line feed.
bool deletes_upwards(const CellEdits& edits, CursorPlace cursor, CursorPlace next) {
  const std::size_t count = edits.deletion_count;
  if (cursor.row < 0 || count < 2 || next.row < 0) return false;
  const CellEdit& top = edits.deletions[0];
  const CellEdit& bottom = edits.deletions[count - 1];
  for (std::size_t i = 1; i < count; ++i) {
    const CellEdit& e = edits.deletions[i];
    if (e.column != top.column || e.row != top.row + static_cast<int>(i)) return false;
  }
  const CursorPlace top_place{top.row, top.column};
  const CursorPlace bottom_place{bottom.row, bottom.column};
  const int steps = bottom.row - top.row;
  const int down = move_size(cursor, top.row, top.column) +
                   steps * move_size(top_place, top.row + 1, top.column) +
                   move_size(bottom_place, next.row, next.column);
  const int up = move_size(cursor, bottom.row, bottom.column) +
                 steps * move_size(bottom_place, bottom.row - 1, bottom.column) +
                 move_size(top_place, next.row, next.column);
  return up < down;
}

// What moving lines does to the looks of the rows `drawn` (the ones painted after): the rows
// brought in show `fill`, the others what was shown the shift's distance away. The rows moved
// that are not drawn already show what they should: moved, they still do.
void move_lines(Looks& looks, const LineShift& s, Look fill, RowSet drawn) {
  const int n = std::abs(s.by);
  const auto row_at = [&](int row) { return looks.data() + row * kColumns; };
  const RowSet in = brought_in_rows(s);
  // Each row is taken from one not yet written over, as the terminal moves them.
  if (s.by > 0) {
    for (int r = s.top; r <= s.bottom - n; ++r) {
      if ((drawn & row_bit(r)) != 0) std::memcpy(row_at(r), row_at(r + n), kColumns * sizeof(Look));
    }
  } else {
    for (int r = s.bottom; r >= s.top + n; --r) {
      if ((drawn & row_bit(r)) != 0) std::memcpy(row_at(r), row_at(r - n), kColumns * sizeof(Look));
    }
  }
  for (RowSet left = in; left != 0; left &= left - 1) {
    std::fill_n(row_at(std::countr_zero(left)), kColumns, fill);
  }
}

// Paints the rows `rows` once the plan's shifts are made (`to_edge`: the rows whose shifted cells
// reach the last column; `block_in`: the rows a rectangle moved brings in); returns where the pen,
// the cursor and the modes are left.
template <typename Painter, typename Sink>
PenAndCursor paint_rows(const Frame& frame, const Plan& plan, RowSet rows, RowSet to_edge,
                        RowSet block_in, Painter& painter, const Sink& sink) {
  // A repaint without shifts, on a terminal that ends where the picture does, runs each row on
  // into the next, which saves a move a row.
  if (frame.repaint && frame.exact_width && !plan.shifts()) painter.set_autowrap(true);
  // The columns painted in each row: its changes, and in rows brought in whatever came in.
  const auto span_of = [&](int row) {
    const bool lines_moved = plan.has_lines && row >= plan.lines.top && row <= plan.lines.bottom;
    Span span = lines_moved ? kWholeRow : Span{};
    if (!lines_moved && (frame.changed & row_bit(row)) != 0) {
      span = (*frame.spans)[static_cast<std::size_t>(row)];
    }
    if ((block_in & row_bit(row)) != 0) {
      span.add(plan.block.left);
      span.add(plan.block.right);
    }
    if ((to_edge & row_bit(row)) != 0) span.last = kColumns - 1;
    return span;
  };
  // Narrowed margins are kept only while everything painted lies inside them: past them
  // terminals disagree on where glyphs and moves land.
  for (RowSet left = rows; left != 0 && painter.narrowed(); left &= left - 1) {
    const Span span = span_of(std::countr_zero(left));
    if (!span.empty() && !painter.inside_margins(span.first, span.last)) painter.margins_off();
  }
  const RowSet first = plan.pen_rows_first ? rows_in_style(frame, rows, painter.pen()) : rows;
  for (const RowSet pass : {first, rows & ~first}) {
    for (RowSet left = pass; left != 0 && !sink.beaten(); left &= left - 1) {
      const int row = std::countr_zero(left);
      if (row == kLastRow) painter.set_autowrap(false);
      painter.paint_row(row, span_of(row));
    }
  }
  painter.finish();
  return PenAndCursor{painter.pen(), painter.cursor(), painter.modes()};
}

// The cell shifts of a plan that moves a rectangle of rows sideways (find_shifts makes them
// alike, rows one after another), made for all its rows at once: the scrolling region set to
// them, the columns deleted and inserted (DECDC, DECIC), or in insert mode the entering cells
// written row by row.
template <typename Sink>
void edit_columns(const Frame& frame, Looks& shown, const Plan& plan, Painter<Sink>& painter) {
  const std::size_t count = plan.cell_shift_count;
  const int top = plan.cell_shifts[0].row;
  const int bottom = plan.cell_shifts[count - 1].row;
  painter.margins_off();
  painter.set_region(top, bottom);
  const CellEdits edits = edits_of(frame, plan);
  const CursorPlace at = painter.cursor();
  const int row = at.row >= top && at.row <= bottom ? at.row : top;
  if (edits.deletion_count > 0) {
    const CellEdit& e = edits.deletions[0];
    painter.delete_columns(row, e.column, e.count);
  }
  for (std::size_t i = 0; i < count; ++i) apply_cells(shown, plan.cell_shifts[i]);
  if (edits.insertion_count == 0) return;
  if (!plan.insert_mode) {
    const CellEdit& e = edits.insertions[0];
    painter.insert_columns(row, e.column, e.count);
    return;
  }
  painter.set_insert_mode(true);
  // Where the pen draws every cell entering and the cursor stands nearer the last row, they are
  // written from the bottom up, which leaves the cursor at the top for the next move of the kind
  // (a rectangle walked sideways): the steps up cost a byte more a row than line feeds, and pay
  // where the move to the top row costs more than the move along the bottom one by over half a
  // byte a row.
  const std::size_t n = edits.insertion_count;
  bool one_pen = true;
  for (std::size_t i = 0; i < n && one_pen; ++i) {
    one_pen = painter.draws(frame.at(edits.insertions[i].row, edits.insertions[i].column));
  }
  const CellEdit& highest = edits.insertions[0];
  const CellEdit& lowest = edits.insertions[n - 1];
  const int cursor_row = painter.cursor().row;
  const int to_top = painter.move_size_to(highest.row, highest.column);
  const int along_bottom = painter.move_size_to(lowest.row, lowest.column);
  const bool upwards = one_pen && cursor_row - highest.row > lowest.row - cursor_row &&
                       2 * (to_top - along_bottom) > static_cast<int>(n - 1);
  const std::size_t first = upwards ? 0 : first_insertion(frame, edits, painter);
  for (std::size_t k = 0; k < n; ++k) {
    const CellEdit& e = edits.insertions[upwards ? n - 1 - k : (first + k) % n];
    painter.insert_glyphs(e.row, e.column, e.count);
  }
}

// Draws the frame by the plan into `shown` through `sink`.
template <typename Sink>
PenAndCursor draw(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& plan,
                  Sink& sink) {
  Painter<Sink> painter(frame, shown, start, sink);
  RowSet rows = frame.changed;
  // A run of cells shifted may reach past the changes to the last column: what it moved there
  // is painted too.
  RowSet to_edge = 0;
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    const CellShift& s = plan.cell_shifts[i];
    if (s.last == kColumns - 1) to_edge |= row_bit(s.row);
  }
  if (plan.has_lines) {
    const LineShift& s = plan.lines;
    painter.set_pen(plan.lines_pen);
    painter.scroll_lines(s.top, s.bottom, s.by);
    // Of the rows moved only those brought in are painted besides the changed ones: lines are
    // moved only where every other row of the block comes out as wanted.
    rows |= brought_in_rows(s);
    move_lines(shown, s, plan.lines_brought_in, rows);
  }
  const RowSet block_in = plan.has_block ? brought_in_rows(plan.block) : 0;
  if (plan.has_block) {
    const BlockShift& b = plan.block;
    painter.scroll_block(b.top, b.bottom, b.left, b.right, b.by);
    move_rows(shown, b.top, b.bottom, b.left, b.right, b.by, kUnknownLook);
    // Of the rows moved only those brought in are painted besides the changed ones: a rectangle
    // is moved only where every other row of it comes out as wanted.
    rows |= block_in;
  }
  if (plan.cell_shift_count > 0 && plan.column_edits) {
    edit_columns(frame, shown, plan, painter);
  } else if (plan.cell_shift_count > 0) {
    for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
      painter.reach_region_for_cells(plan.cell_shifts[i].row);
    }
    const CellEdits edits = edits_of(frame, plan);
    const std::size_t first = first_insertion(frame, edits, painter);
    const CursorPlace next = edits.insertion_count > 0 ? CursorPlace{edits.insertions[first].row,
                                                                     edits.insertions[first].column}
                                                       : CursorPlace{};
    const bool upwards = deletes_upwards(edits, painter.cursor(), next);
    const std::size_t deletions = edits.deletion_count;
    for (std::size_t i = 0; i < deletions; ++i) {
      const CellEdit& e = edits.deletions[upwards ? deletions - 1 - i : i];
      painter.delete_cells(e.row, e.column, e.count);
    }
    for (std::size_t i = 0; i < plan.cell_shift_count; ++i) apply_cells(shown, plan.cell_shifts[i]);
    if (plan.insert_mode) painter.set_insert_mode(true);
    const std::size_t insertions = edits.insertion_count;
    for (std::size_t k = 0; k < insertions; ++k) {
      const CellEdit& e = edits.insertions[(first + k) % insertions];
      if (plan.insert_mode) {
        painter.insert_glyphs(e.row, e.column, e.count);
      } else {
        painter.insert_cells(e.row, e.column, e.count);
      }
    }
  }
  return paint_rows(frame, plan, rows, to_edge, block_in, painter, sink);
}

}  // namespace

RowSet rows_in_style(const Frame& frame, RowSet rows, Style pen) {
  const std::uint32_t key = drawn_key(pen);
  RowSet in_style = 0;
  for (RowSet left = rows; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const Span& span = (*frame.spans)[static_cast<std::size_t>(row)];
    if (style_key(frame.at(row, span.first)) == key) in_style |= row_bit(row);
  }
  return in_style;
}

Band plan_band(const Frame& frame, const Plan& plan) {
  Band band = band_of(frame.changed);
  if (plan.has_lines) {
    band.first = std::min(band.first, plan.lines.top);
    band.last = std::max(band.last, plan.lines.bottom);
  }
  if (plan.has_block) {
    band.first = std::min(band.first, plan.block.top);
    band.last = std::max(band.last, plan.block.bottom);
  }
  return band;
}

RowSet rows_drawn(const Frame& frame, const Plan& plan) {
  if (frame.changed == 0) return 0;
  if (plan.has_block) {
    const Band band = plan_band(frame, plan);
    return rows_between(band.first, band.last);
  }
  return plan.has_lines ? frame.changed | brought_in_rows(plan.lines) : frame.changed;
}

namespace {

// The rows drawing by `plan` reads (those it writes, and the rows the changed ones among its
// lines come from), copied from `shown` into `trial`: pricing a plan works on those alone.
void copy_read_rows(const Frame& frame, const Plan& plan, const Looks& shown, Looks& trial) {
  RowSet rows = rows_drawn(frame, plan);
  if (plan.has_lines && !plan.has_block) {
    // The changed rows the lines move come from rows the shift's distance away.
    const LineShift& s = plan.lines;
    const RowSet moved = frame.changed & rows_between(s.top, s.bottom) & ~brought_in_rows(s);
    rows |= s.by > 0 ? moved << static_cast<unsigned>(s.by) : moved >> static_cast<unsigned>(-s.by);
  }
  copy_rows(rows, shown, trial);
}

}  // namespace

void copy_rows(RowSet rows, const Looks& from, Looks& to) {
  // Runs of rows go in one copy each.
  while (rows != 0) {
    const int first = std::countr_zero(rows);
    const int end = first + std::countr_one(rows >> static_cast<unsigned>(first));
    std::memcpy(to.data() + slot(first, 0), from.data() + slot(first, 0),
                slot(end - first, 0) * sizeof(Look));
    rows &=
        end >= std::numeric_limits<RowSet>::digits ? 0 : ~RowSet{0} << static_cast<unsigned>(end);
  }
}

void move_rows(Looks& looks, int top, int bottom, int left, int right, int by, Look fill) {
  const int n = std::abs(by);
  const auto width = static_cast<std::size_t>(right - left + 1);
  const auto row_at = [&](int row) { return looks.data() + row * kColumns + left; };
  if (by > 0) {
    for (int r = top; r <= bottom - n; ++r)
      std::memcpy(row_at(r), row_at(r + n), width * sizeof(Look));
    for (int r = bottom + 1 - n; r <= bottom; ++r) std::fill_n(row_at(r), width, fill);
  } else {
    for (int r = bottom; r >= top + n; --r)
      std::memcpy(row_at(r), row_at(r - n), width * sizeof(Look));
    for (int r = top; r < top + n; ++r) std::fill_n(row_at(r), width, fill);
  }
}

LinePen line_pen(const Frame& frame, const LineShift& lines, Style pen) {
  constexpr LinePen kReset{Style{}, kClearedLook};
  if (pen == Style{}) return kReset;
  const bool from_below = lines.by > 0 && lines.bottom == kLastRow && !frame.exact_height;
  if (from_below || !frame.exact_width || !frame.features->background_erase) return kReset;
  if (pen.flags == 0) return LinePen{pen, blank_in(pen)};
  // Kept only where resetting the pen would leave right no more cells than its own bytes.
  constexpr int kMostClearedForKeeping = 3;
  int cleared = 0;
  for (RowSet left = brought_in_rows(lines); left != 0 && cleared <= kMostClearedForKeeping;
       left &= left - 1) {
    const int row = std::countr_zero(left);
    for (int c = 0; c < kColumns; ++c) cleared += frame.at(row, c) == kClearedLook;
  }
  return cleared <= kMostClearedForKeeping ? LinePen{pen, kUnknownLook} : kReset;
}

std::size_t price_plan(const Frame& frame, const Looks& shown, PenAndCursor start, const Plan& plan,
                       Looks& trial, std::size_t most) {
  if (!plan.shifts()) return price_painting(frame, shown, start, plan, most);
  CountSink counted(frame.features->colour, most);
  copy_read_rows(frame, plan, shown, trial);
  draw(frame, trial, start, plan, counted);
  return counted.size();
}

std::size_t price_painting(const Frame& frame, const Looks& shown, PenAndCursor start,
                           const Plan& plan, std::size_t most) {
  // Painting alone reads the rows as they are and need not keep what it paints.
  CountSink counted(frame.features->colour, most);
  Painter<CountSink, false> painter(frame, shown, start, counted);
  paint_rows(frame, plan, frame.changed, 0, 0, painter, counted);
  return counted.size();
}

PenAndCursor paint_plan(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& plan,
                        std::string& out, std::string* trace) {
  ByteSink bytes(out, frame.features->colour, trace);
  return draw(frame, shown, start, plan, bytes);
}

}  // namespace wendril::terminal::drawing
