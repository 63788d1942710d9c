#include "plans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wendril::terminal::drawing {
namespace {

// A shift costs two controls and the moves to them: it must save more than that in glyphs to
// be worth pricing.
constexpr std::size_t kLeastLineGain = 12;
constexpr std::size_t kLeastCellGain = 6;
// The farthest a run of cells is looked for sideways.
constexpr int kMaxCellShift = 16;
// Line shifts are looked for only among this many changed rows or more.
constexpr int kLeastRowsForLines = 3;
constexpr int kLeastCellsForLines = 2 * kColumns;
// Setting margins round a rectangle and taking them away costs about 35 bytes.
constexpr std::size_t kLeastBlockGain = 36;
constexpr int kMaxBlockShift = 2;
// Distances tried for a line shift, from the first changed rows.
constexpr std::size_t kMaxLineCandidates = 4;
constexpr int kRowsProbed = 4;

constexpr int kLastRow = kRows - 1;

std::uint32_t row_hash(const Look* row) {
  std::uint32_t h = 2166136261U;
  for (int c = 0; c < kColumns; ++c) h = (h ^ row[c]) * 16777619U;
  return h;
}

// The UTF-8 bytes of the cells of `target` that `shown` does not show.
std::size_t wrong_bytes(const Frame& frame, const Look* target, const Look* shown) {
  std::size_t bytes = 0;
  for (int c = 0; c < kColumns; ++c) {
    if (target[c] != shown[c]) bytes += frame.glyph_size(target[c]);
  }
  return bytes;
}

// The band of rows a frame can touch: from its first changed row to its last.
struct Band {
  int first;
  int last;
};
Band band_of(RowSet rows) { return Band{std::countr_zero(rows), last_row(rows)}; }

// Where the rows of a line shift take their pen from, and what the rows they bring in show.
// Rows come in blank in the pen's colours (or the default ones on a terminal that does not
// erase in the background): relied on only for a pen without attributes, and for colours only
// where the terminal erases in them and no column lies right of the picture to be coloured. A
// block that reaches the bottom row, moved up, pulls in rows from below the picture unless the
// terminal ends there: only the default pen is sure to match them.
Style line_pen(const Frame& frame, const LineShift& lines, Style pen) {
  if (pen == Style{}) return pen;
  const bool colours = frame.features->background_erase && pen.flags == 0 && frame.exact_width;
  const bool from_below = lines.by > 0 && lines.bottom == kLastRow && !frame.exact_height;
  return colours && !from_below ? pen : Style{};
}

Look blank_in(Style pen) { return pen == Style{} ? kClearedLook : make_look(kBlank, pen); }

void apply_lines(Looks& looks, const LineShift& s, Look blank) {
  Look* rows = looks.data();
  const auto row_at = [rows](int row) { return rows + row * kColumns; };
  const int n = std::abs(s.by);
  const std::size_t moved = static_cast<std::size_t>(s.bottom - s.top + 1 - n) * kColumns;
  if (s.by > 0) {
    std::memmove(row_at(s.top), row_at(s.top + n), moved * sizeof(Look));
    std::fill(row_at(s.bottom + 1 - n), row_at(s.bottom + 1), blank);
  } else {
    std::memmove(row_at(s.top + n), row_at(s.top), moved * sizeof(Look));
    std::fill(row_at(s.top), row_at(s.top + n), blank);
  }
}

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

void apply_block(Looks& looks, const BlockShift& b) {
  const int n = std::abs(b.by);
  const auto width = static_cast<std::size_t>(b.right - b.left + 1);
  const auto row_at = [&](int row) { return looks.data() + row * kColumns + b.left; };
  if (b.by > 0) {
    for (int r = b.top; r <= b.bottom - n; ++r)
      std::memcpy(row_at(r), row_at(r + n), width * sizeof(Look));
    for (int r = b.bottom + 1 - n; r <= b.bottom; ++r) std::fill_n(row_at(r), width, kUnknownLook);
  } else {
    for (int r = b.bottom; r >= b.top + n; --r)
      std::memcpy(row_at(r), row_at(r - n), width * sizeof(Look));
    for (int r = b.top; r < b.top + n; ++r) std::fill_n(row_at(r), width, kUnknownLook);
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
struct CellEdits {
  std::size_t count = 0;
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

CellEdits edits_of(const Plan& plan) {
  CellEdits edits;
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    const CellShift& s = plan.cell_shifts[i];
    const int n = std::abs(s.by);
    const int del = s.by > 0 ? s.last + 1 - n : s.first;
    const int ins = s.by > 0 ? s.first : s.last + 1 - n;
    edits.deletions[edits.count] = CellEdit{s.row, del, n};
    edits.insertions[edits.count] = CellEdit{s.row, ins, n};
    ++edits.count;
  }
  sort_edits(edits.deletions, edits.count);
  sort_edits(edits.insertions, edits.count);
  return edits;
}

// Where the insertions of one column start: at the first the pen draws as it stands, so that
// the pen changes once on the way down the column (and back at its top) rather than twice.
template <typename Sink>
std::size_t first_insertion(const Frame& frame, const CellEdits& edits,
                            const Painter<Sink>& painter) {
  const int column = edits.insertions[0].column;
  std::size_t first = edits.count;
  for (std::size_t i = 0; i < edits.count; ++i) {
    const CellEdit& e = edits.insertions[i];
    if (e.column != column) return 0;
    if (first == edits.count && painter.draws(frame.at(e.row, e.column))) first = i;
  }
  return first == edits.count ? 0 : first;
}

// Whether the deletions, where they go down one column row after row, are cheaper made from the
// bottom up: the moves to the column and from it to `next` may be shorter that way, though each
// step up costs more than a line feed.
bool deletes_upwards(const CellEdits& edits, CursorPlace cursor, CursorPlace next) {
  const CellEdit& top = edits.deletions[0];
  const CellEdit& bottom = edits.deletions[edits.count - 1];
  if (cursor.row < 0 || edits.count < 2) return false;
  for (std::size_t i = 1; i < edits.count; ++i) {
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

// Of `rows` (changed rows, not moved ones), those whose first change is in the style `pen` draws.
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

// Draws the frame by the plan into `shown` through `sink`.
template <typename Sink>
PenAndCursor draw(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& plan,
                  Sink& sink) {
  Painter<Sink> painter(frame, shown, start.pen, start.cursor, sink);
  RowSet rows = frame.changed;
  if (plan.has_lines) {
    const LineShift& s = plan.lines;
    const Style pen = line_pen(frame, s, painter.pen());
    painter.set_pen(pen);
    const int n = std::abs(s.by);
    if (s.by > 0) {
      // Up: delete at the top; below the block, insert to push back what came up.
      painter.delete_lines(s.top, n);
      if (s.bottom < kLastRow) painter.insert_lines(s.bottom + 1 - n, n);
    } else {
      // Down: delete at the block's end what leaves it, then insert at the top.
      painter.delete_lines(s.bottom + 1 - n, n);
      painter.insert_lines(s.top, n);
    }
    apply_lines(shown, s, blank_in(pen));
    for (int r = s.top; r <= s.bottom; ++r) rows |= row_bit(r);
  }
  if (plan.has_block) {
    const BlockShift& b = plan.block;
    painter.scroll_block(b.top, b.bottom, b.left, b.right, b.by);
    apply_block(shown, b);
    for (int r = b.top; r <= b.bottom; ++r) rows |= row_bit(r);
  }
  if (plan.cell_shift_count > 0) {
    const CellEdits edits = edits_of(plan);
    const std::size_t first = first_insertion(frame, edits, painter);
    const CellEdit& next = edits.insertions[first];
    const bool upwards =
        deletes_upwards(edits, painter.cursor(), CursorPlace{next.row, next.column});
    for (std::size_t i = 0; i < edits.count; ++i) {
      const CellEdit& e = edits.deletions[upwards ? edits.count - 1 - i : i];
      painter.delete_cells(e.row, e.column, e.count);
    }
    for (std::size_t i = 0; i < plan.cell_shift_count; ++i) apply_cells(shown, plan.cell_shifts[i]);
    if (plan.insert_mode) painter.set_insert_mode(true);
    for (std::size_t k = 0; k < edits.count; ++k) {
      const CellEdit& e = edits.insertions[(first + k) % edits.count];
      if (plan.insert_mode) {
        painter.insert_glyphs(e.row, e.column, e.count);
      } else {
        painter.insert_cells(e.row, e.column, e.count);
      }
    }
    painter.set_insert_mode(false);
  }
  // A repaint without shifts, on a terminal that ends where the picture does, runs each row on
  // into the next, which saves a move a row.
  if (frame.repaint && frame.exact_width && !plan.shifts()) painter.set_autowrap(true);
  const RowSet first = plan.pen_rows_first ? rows_in_style(frame, rows, painter.pen()) : rows;
  for (const RowSet pass : {first, rows & ~first}) {
    for (RowSet left = pass; left != 0 && !sink.beaten(); left &= left - 1) {
      const int row = std::countr_zero(left);
      if (row == kLastRow) painter.set_autowrap(false);
      const bool moved = (plan.has_lines && row >= plan.lines.top && row <= plan.lines.bottom) ||
                         (plan.has_block && row >= plan.block.top && row <= plan.block.bottom);
      painter.paint_row(row, moved ? kWholeRow : (*frame.spans)[static_cast<std::size_t>(row)]);
    }
  }
  painter.finish();
  return PenAndCursor{painter.pen(), painter.cursor()};
}

// The rows a plan may touch, copied from `shown` into `trial`.
void copy_band(const Frame& frame, const Looks& shown, Looks& trial) {
  if (frame.changed == 0) return;
  const Band band = band_of(frame.changed);
  const auto first = static_cast<std::ptrdiff_t>(slot(band.first, 0));
  const auto end = static_cast<std::ptrdiff_t>(slot(band.last + 1, 0));
  std::copy(shown.begin() + first, shown.begin() + end, trial.begin() + first);
}

// The best block of rows moved up or down, if any saves enough glyphs to be priced.
bool find_line_shift(const Frame& frame, const Looks& shown, LineShift& found) {
  if (std::popcount(frame.changed) < kLeastRowsForLines) return false;
  // Lines moved pay only where they save more glyphs than the rows they bring in cost.
  int changed_cells = 0;
  for (RowSet left = frame.changed; left != 0; left &= left - 1) {
    const Span& span = (*frame.spans)[static_cast<std::size_t>(std::countr_zero(left))];
    changed_cells += span.last - span.first + 1;
  }
  if (changed_cells < kLeastCellsForLines) return false;
  const Band band = band_of(frame.changed);
  const Look* target = frame.target->data();
  std::array<std::uint32_t, kRows> target_hashes{};
  std::array<std::uint32_t, kRows> shown_hashes{};
  for (int r = band.first; r <= band.last; ++r) {
    target_hashes[static_cast<std::size_t>(r)] = row_hash(target + r * kColumns);
    shown_hashes[static_cast<std::size_t>(r)] = row_hash(shown.data() + r * kColumns);
  }
  const auto target_hash = [&](int r) { return target_hashes[static_cast<std::size_t>(r)]; };
  const auto shown_hash = [&](int r) { return shown_hashes[static_cast<std::size_t>(r)]; };
  // Distances from the first changed rows to rows shown alike.
  std::array<int, kMaxLineCandidates> distances{};
  std::size_t distance_count = 0;
  int probed = 0;
  for (RowSet left = frame.changed; left != 0 && probed < kRowsProbed; left &= left - 1, ++probed) {
    const int r = std::countr_zero(left);
    for (int s = band.first; s <= band.last && distance_count < kMaxLineCandidates; ++s) {
      if (s == r || shown_hash(s) != target_hash(r)) continue;
      const int d = s - r;
      if (std::find(distances.begin(),
                    distances.begin() + static_cast<std::ptrdiff_t>(distance_count),
                    d) == distances.begin() + static_cast<std::ptrdiff_t>(distance_count)) {
        distances[distance_count++] = d;
      }
    }
  }
  std::size_t best_gain = kLeastLineGain;
  bool any = false;
  for (std::size_t i = 0; i < distance_count; ++i) {
    const int d = distances[i];
    // Runs of rows r shown alike at r + d.
    int r = band.first;
    while (r <= band.last) {
      const auto matches = [&](int row) {
        const int from = row + d;
        return from >= band.first && from <= band.last && target_hash(row) == shown_hash(from) &&
               same_row(target + row * kColumns, shown.data() + from * kColumns);
      };
      if (!matches(r)) {
        ++r;
        continue;
      }
      const int run_first = r;
      while (r + 1 <= band.last && matches(r + 1)) ++r;
      const int run_last = r;
      ++r;
      LineShift s =
          d > 0 ? LineShift{run_first, run_last + d, d} : LineShift{run_first + d, run_last, d};
      // Glyphs saved in the rows moved, less those of the rows brought in.
      std::size_t saved = 0;
      for (int row = run_first; row <= run_last; ++row) {
        saved += wrong_bytes(frame, target + row * kColumns, shown.data() + row * kColumns);
      }
      const int in_first = d > 0 ? run_last + 1 : s.top;
      const int in_last = d > 0 ? s.bottom : run_first - 1;
      std::size_t brought = 0;
      for (int row = in_first; row <= in_last; ++row) {
        for (int c = 0; c < kColumns; ++c) {
          const Look look = target[row * kColumns + c];
          if (look_glyph(look) != kBlank) brought += frame.glyph_size(look);
        }
      }
      if (saved > brought && saved - brought > best_gain) {
        best_gain = saved - brought;
        found = s;
        any = true;
      }
    }
  }
  return any;
}

// The best rectangle moved up or down inside the columns the changes span, if any saves enough
// glyphs to be worth pricing: where the terminal has left and right margins.
bool find_block_shift(const Frame& frame, const Looks& shown, BlockShift& found) {
  if (std::popcount(frame.changed) < 2) return false;
  const Band band = band_of(frame.changed);
  Span columns;
  for (RowSet left = frame.changed; left != 0; left &= left - 1) {
    const Span& span = (*frame.spans)[static_cast<std::size_t>(std::countr_zero(left))];
    columns.add(span.first);
    columns.add(span.last);
  }
  const auto width = static_cast<std::size_t>(columns.last - columns.first + 1);
  const Look* target = frame.target->data() + columns.first;
  const Look* now = shown.data() + columns.first;
  const auto alike = [&](int row, int from) {
    return std::memcmp(target + row * kColumns, now + from * kColumns, width * sizeof(Look)) == 0;
  };
  std::size_t best_gain = kLeastBlockGain;
  bool any = false;
  for (int d = -kMaxBlockShift; d <= kMaxBlockShift; ++d) {
    if (d == 0) continue;
    for (int r = band.first; r <= band.last; ++r) {
      const auto matches = [&](int row) {
        const int from = row + d;
        return from >= band.first && from <= band.last && alike(row, from);
      };
      if (!matches(r)) continue;
      const int run_first = r;
      while (r + 1 <= band.last && matches(r + 1)) ++r;
      const int run_last = r;
      const BlockShift b =
          d > 0 ? BlockShift{run_first, run_last + d, columns.first, columns.last, d}
                : BlockShift{run_first + d, run_last, columns.first, columns.last, d};
      std::size_t saved = 0;
      for (int row = run_first; row <= run_last; ++row) {
        for (int c = 0; c < static_cast<int>(width); ++c) {
          const Look look = target[row * kColumns + c];
          if (look != now[row * kColumns + c]) saved += frame.glyph_size(look);
        }
      }
      const int in_first = d > 0 ? run_last + 1 : b.top;
      const int in_last = d > 0 ? b.bottom : run_first - 1;
      std::size_t brought = 0;
      for (int row = in_first; row <= in_last; ++row) {
        for (int c = 0; c < static_cast<int>(width); ++c)
          brought += frame.glyph_size(target[row * kColumns + c]);
      }
      if (saved > brought && saved - brought > best_gain) {
        best_gain = saved - brought;
        found = b;
        any = true;
      }
    }
  }
  return any;
}

// The best run of cells of the row moved sideways, if any saves enough glyphs to be priced.
bool find_cell_shift(const Frame& frame, const Look* target, const Look* shown, int row, Span span,
                     CellShift& found) {
  int first = span.first;
  while (first <= span.last && target[first] == shown[first]) ++first;
  if (first >= span.last) return false;
  int last = span.last;
  while (target[last] == shown[last]) --last;
  if (last - first < 2) return false;
  std::ptrdiff_t best_gain = static_cast<std::ptrdiff_t>(kLeastCellGain);
  bool any = false;
  const int most = std::min(kMaxCellShift, last - first - 1);
  // Only a shift that puts the first changed cell right is looked at further: moved right by
  // n, the cell shown at `first` must be wanted n cells on; moved left, the cell shown n cells
  // on must be wanted at `first`.
  const auto consider = [&](int by) {
    const int n = std::abs(by);
    std::ptrdiff_t gain = 0;
    for (int c = first; c <= last; ++c) {
      const bool entered = by > 0 ? c < first + n : c > last - n;
      const bool right_after = !entered && target[c] == shown[c - by];
      const bool right_before = target[c] == shown[c];
      if (right_after != right_before) {
        const auto size = static_cast<std::ptrdiff_t>(frame.glyph_size(target[c]));
        gain += right_after ? size : -size;
      }
    }
    if (gain > best_gain) {
      best_gain = gain;
      found = CellShift{row, first, last, by};
      any = true;
    }
  };
  const Look shown_first = shown[first];
  const Look wanted_first = target[first];
  for (int n = 1; n <= most; ++n) {
    if (target[first + n] == shown_first) consider(n);
    if (shown[first + n] == wanted_first) consider(-n);
  }
  return any;
}

void trace_plan(std::string& trace, const char* name, const Plan& plan) {
  trace += "  plan ";
  trace += name;
  if (plan.has_lines) {
    trace += ", rows " + std::to_string(plan.lines.top) + "-" + std::to_string(plan.lines.bottom) +
             " moved " + (plan.lines.by > 0 ? "up " : "down ") +
             std::to_string(std::abs(plan.lines.by));
  }
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    const CellShift& s = plan.cell_shifts[i];
    trace += ", row " + std::to_string(s.row) + " columns " + std::to_string(s.first) + "-" +
             std::to_string(s.last) + " moved " + (s.by > 0 ? "right " : "left ") +
             std::to_string(std::abs(s.by));
  }
  if (plan.has_block) {
    const BlockShift& b = plan.block;
    trace += ", rows " + std::to_string(b.top) + "-" + std::to_string(b.bottom) + " columns " +
             std::to_string(b.left) + "-" + std::to_string(b.right) + " moved " +
             (b.by > 0 ? "up " : "down ") + std::to_string(std::abs(b.by));
  }
  if (plan.insert_mode) trace += ", in insert mode";
  trace += '\n';
}

}  // namespace

Plan find_shifts(const Frame& frame, const Looks& shown, Style pen, PlanWork& work) {
  Plan plan;
  if (!frame.features->insert_delete || frame.changed == 0) return plan;
  // The rows as they would stand after a line shift, for looking for cell shifts in them.
  const Looks* rows = &shown;
  if (find_line_shift(frame, shown, plan.lines)) {
    plan.has_lines = true;
    copy_band(frame, shown, work.trial);
    apply_lines(work.trial, plan.lines, blank_in(line_pen(frame, plan.lines, pen)));
    rows = &work.trial;
  }
  if (!plan.has_lines && frame.features->left_right_margins &&
      find_block_shift(frame, shown, plan.block)) {
    // A rectangle moved up or down: nothing is left to shift sideways.
    plan.has_block = true;
    return plan;
  }
  RowSet changed = frame.changed;
  if (plan.has_lines) {
    for (int r = plan.lines.top; r <= plan.lines.bottom; ++r) changed |= row_bit(r);
  }
  for (RowSet left = changed; left != 0; left &= left - 1) {
    const int r = std::countr_zero(left);
    const Look* target = frame.target->data() + r * kColumns;
    const Look* now = rows->data() + r * kColumns;
    const bool moved = plan.has_lines && r >= plan.lines.top && r <= plan.lines.bottom;
    const Span span = moved ? kWholeRow : (*frame.spans)[static_cast<std::size_t>(r)];
    CellShift s;
    if (find_cell_shift(frame, target, now, r, span, s)) {
      plan.cell_shifts[plan.cell_shift_count++] = s;
    }
  }
  // Inserting in insert mode costs its two switches once; inserting blanks costs a control for
  // each row.
  plan.insert_mode = plan.cell_shift_count > 1;
  return plan;
}

std::size_t price_plan(const Frame& frame, const Looks& shown, PenAndCursor start, const Plan& plan,
                       Looks& trial, std::size_t most) {
  copy_band(frame, shown, trial);
  CountSink counted(frame.features->colour, most);
  draw(frame, trial, start, plan, counted);
  return counted.size();
}

PenAndCursor paint_plan(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& plan,
                        std::string& out, std::string* trace) {
  ByteSink bytes(out, frame.features->colour, trace);
  return draw(frame, shown, start, plan, bytes);
}

namespace {

// Whether painting the changes without shifts must write more than `most` bytes: every changed
// cell is written (its glyph) or covered by a repeat or an erase of the run of cells alike it
// stands in (three bytes at least). Counted row by row only until past `most`.
bool plain_painting_exceeds(const Frame& frame, const Looks& shown, std::size_t most) {
  constexpr std::size_t kLeastRunControl = 3;
  std::size_t least = 0;
  for (RowSet left = frame.changed; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const Span span = (*frame.spans)[static_cast<std::size_t>(row)];
    const Look* target = frame.target->data() + row * kColumns;
    const Look* now = shown.data() + row * kColumns;
    for (int c = span.first; c <= span.last;) {
      if (target[c] == now[c]) {
        ++c;
        continue;
      }
      // The run of cells alike from here: one repeat or erase may cover all of it (past the
      // span every cell shows what it should).
      const Look look = target[c];
      std::size_t run = 0;
      for (; c <= span.last && target[c] == look; ++c) {
        if (now[c] != look) run += frame.glyph_size(look);
      }
      least += std::min(run, kLeastRunControl);
    }
    if (least > most) return true;
  }
  return false;
}

// Paints `first` on a copy of the rows and counts `second` only up to its price; whichever is
// cheaper is what the terminal gets (`second` on a tie).
PenAndCursor paint_cheaper(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& first,
                           const Plan& second, const char* first_name, const char* second_name,
                           PlanWork& work, std::string& out, std::string* trace) {
  const std::size_t out_start = out.size();
  const std::size_t trace_start = trace != nullptr ? trace->size() : 0;
  if (trace != nullptr) trace_plan(*trace, first_name, first);
  PenAndCursor painted{};
  {
    ByteSink bytes(out, frame.features->colour, trace);
    copy_band(frame, shown, work.trial);
    painted = draw(frame, work.trial, start, first, bytes);
  }
  const std::size_t first_size = out.size() - out_start;
  // The second plan is always drawn without shifts: where that cannot come down to the first's
  // size, it need not be counted. Only shifts come below what writing the cells costs.
  const std::size_t second_size =
      first.shifts() && plain_painting_exceeds(frame, shown, first_size)
          ? SIZE_MAX
          : price_plan(frame, shown, start, second, work.trial, first_size);
  if (second_size > first_size) {
    if (trace != nullptr) {
      *trace += "  " + std::to_string(first_size) + " bytes " + first_name + ", more " +
                second_name + '\n';
    }
    // The terminal shows the target wherever the frame drew: shifts draw only in the rows of
    // the changes.
    const Band band = band_of(frame.changed);
    std::copy(frame.target->begin() + static_cast<std::ptrdiff_t>(slot(band.first, 0)),
              frame.target->begin() + static_cast<std::ptrdiff_t>(slot(band.last + 1, 0)),
              shown.begin() + static_cast<std::ptrdiff_t>(slot(band.first, 0)));
    return painted;
  }
  out.resize(out_start);
  if (trace != nullptr) {
    trace->resize(trace_start);
    *trace += "  " + std::to_string(second_size) + " bytes " + second_name + ", no more than " +
              first_name + "\n";
  }
  return paint_plan(frame, shown, start, second, out, trace);
}

}  // namespace

PenAndCursor paint_cheapest(const Frame& frame, Looks& shown, PenAndCursor start,
                            const Plan& shifts, PlanWork& work, std::string& out,
                            std::string* trace) {
  if (shifts.shifts()) {
    return paint_cheaper(frame, shown, start, shifts, Plan{}, "with the shifts", "without", work,
                         out, trace);
  }
  // Painting the rows that start in the pen's style first is priced against painting row by
  // row where that is another order.
  const RowSet in_style = rows_in_style(frame, frame.changed, start.pen);
  const RowSet others = frame.changed & ~in_style;
  if (in_style != 0 && others != 0 && std::countr_zero(others) < last_row(in_style)) {
    Plan pen_first;
    pen_first.pen_rows_first = true;
    return paint_cheaper(frame, shown, start, pen_first, Plan{},
                         "with the rows in the pen's style first", "row by row", work, out, trace);
  }
  return paint_plan(frame, shown, start, Plan{}, out, trace);
}

}  // namespace wendril::terminal::drawing
