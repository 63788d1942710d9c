#include "plans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "draw.h"

namespace wendril::terminal::drawing {
namespace {

// A shift costs two controls and the moves to them: it must save more than that in glyphs to
// be worth pricing.
constexpr std::size_t kLeastLineGain = 12;
constexpr std::size_t kLeastCellGain = 6;
// A rectangle of this many rows moved sideways has its columns edited at once.
constexpr int kLeastRowsForColumns = 3;
// The farthest a run of cells is looked for sideways.
constexpr int kMaxCellShift = 16;
// Line shifts are looked for only among this many changed rows or more.
constexpr int kLeastRowsForLines = 3;
// Changes of this many cells or more are looked for as lines moved before a rectangle.
constexpr int kLeastCellsForLinesFirst = 2 * kColumns;
// Setting margins and a region round a rectangle costs about 20 bytes, and nothing where a frame
// before left them set: what it costs is left to the price.
constexpr std::size_t kLeastBlockGain = 12;
// The distances a rectangle is looked for up and down.
constexpr std::array kBlockDistances = {-2, -1, 1, 2};
// Distances tried for a line shift, from the first changed rows.
constexpr std::size_t kMaxLineCandidates = 4;
constexpr int kRowsProbed = 4;

// What the cells a shift of rows brings in are taken to cost. Inserted lines come in blank
// (line_pen): a cell the picture wants blank there is taken as right already, and only the
// others' glyphs count. A rectangle scrolled inside margins brings in cells no one vouches for:
// every one is drawn.
enum class BroughtIn { kBlanksFree, kAllDrawn };

// How a search for rows moved up or down weighs what it finds: lines deleted and inserted move
// whole rows, a rectangle scrolled inside margins moves the columns the changes span.
struct RowShiftRule {
  int left;  // the columns compared and weighed
  int right;
  std::size_t least_gain;  // what the shift's controls and moves cost: it must save more
  BroughtIn brought_in;
};

// The best run of rows shown `d` rows away from where they are wanted (for `d` among
// `distances`, tried in that order; the first of equal gains kept), moved as `rule` weighs it:
// its glyphs saved in the rows moved, less those of the rows brought in. `alike(row, from)`
// says whether the wanted row `row` is shown at `from` within the rule's columns.
template <typename Alike>
bool find_row_shift(const Frame& frame, const Looks& shown, const RowShiftRule& rule,
                    std::span<const int> distances, Alike alike, BlockShift& found) {
  const Band band = band_of(frame.changed);
  const Look* target = frame.target->data();
  // The glyphs of the wanted cells of rows `first` to `last` that `counted(look, row, column)`,
  // looked at in the columns `columns(row)` and the rule's.
  const auto glyphs_of = [&](int first, int last, auto columns, auto counted) {
    std::size_t bytes = 0;
    for (int row = first; row <= last; ++row) {
      const Span span = columns(row);
      const int right = std::min(span.last, rule.right);
      for (int c = std::max(span.first, rule.left); c <= right; ++c) {
        const Look look = target[slot(row, c)];
        if (counted(look, row, c)) bytes += frame.glyph_size(look);
      }
    }
    return bytes;
  };
  // Cells are wrong only where their rows changed, within the changes' spans.
  const auto changed_columns = [&](int row) {
    return (frame.changed & row_bit(row)) != 0 ? (*frame.spans)[static_cast<std::size_t>(row)]
                                               : Span{};
  };
  const auto every_column = [](int /*row*/) { return kWholeRow; };
  const auto wrong_now = [&](Look look, int row, int c) { return look != shown[slot(row, c)]; };
  const auto drawn_when_brought = [&](Look look, int /*row*/, int /*c*/) {
    return rule.brought_in == BroughtIn::kAllDrawn || look_glyph(look) != kBlank;
  };
  std::size_t best_gain = rule.least_gain;
  bool any = false;
  for (const int d : distances) {
    const auto matches = [&](int row) {
      const int from = row + d;
      return from >= band.first && from <= band.last && alike(row, from);
    };
    // Runs of rows r shown alike at r + d.
    for (int r = band.first; r <= band.last; ++r) {
      if (!matches(r)) continue;
      const int run_first = r;
      while (r + 1 <= band.last && matches(r + 1)) ++r;
      const int run_last = r;
      const BlockShift s = d > 0 ? BlockShift{run_first, run_last + d, rule.left, rule.right, d}
                                 : BlockShift{run_first + d, run_last, rule.left, rule.right, d};
      const std::size_t saved = glyphs_of(run_first, run_last, changed_columns, wrong_now);
      // What the rows brought in cost can only take from it.
      if (saved <= best_gain) continue;
      const std::size_t brought =
          d > 0 ? glyphs_of(run_last + 1, s.bottom, every_column, drawn_when_brought)
                : glyphs_of(s.top, run_first - 1, every_column, drawn_when_brought);
      if (saved > brought && saved - brought > best_gain) {
        best_gain = saved - brought;
        found = s;
        any = true;
      }
    }
  }
  return any;
}

// A line shift's rows widened over the rows above and below it where moving changes nothing the
// picture wants: each row it then also moves shows, the shift's distance away, what is wanted
// there. Only the rows it brings in change, and only for rows alike: the widest block is mostly
// the same from frame to frame, so the scrolling region set round it need not be set again.
struct LineBlocks {
  LineShift widest;
  bool fits_region = false;  // the scrolling region the terminal has lies within the widest
};

LineBlocks widen_lines(const Frame& frame, const Looks& shown, const LineShift& s,
                       PenAndCursor start) {
  const Look* target = frame.target->data();
  const auto right_from = [&](int row, int from) {
    return same_row(target + row * kColumns, shown.data() + from * kColumns);
  };
  const int n = std::abs(s.by);
  LineShift w = s;
  if (s.by > 0) {
    // Moved up: row r shows the row r + n; the rows brought in are the last n.
    while (w.top > 0 && right_from(w.top - 1, w.top - 1 + n)) --w.top;
    while (w.bottom + 1 < kRows && right_from(w.bottom + 1 - n, w.bottom + 1)) ++w.bottom;
  } else {
    // Moved down: row r shows the row r - n; the rows brought in are the first n.
    while (w.top > 0 && right_from(w.top - 1 + n, w.top - 1)) --w.top;
    while (w.bottom + 1 < kRows && right_from(w.bottom + 1, w.bottom + 1 - n)) ++w.bottom;
  }
  LineBlocks blocks{w};
  blocks.fits_region = start.modes.region_bottom >= 0 && start.modes.region_top <= s.top &&
                       start.modes.region_bottom >= s.bottom && start.modes.region_top >= w.top &&
                       start.modes.region_bottom <= w.bottom &&
                       start.modes.region_bottom - start.modes.region_top >= n;
  return blocks;
}

// What the rows a line shift brings in cost to draw: their glyphs, a blank taken as right. Each
// row's is worked out once, in `row_glyphs` (-1 where not yet).
std::size_t brought_in_glyphs(const Frame& frame, const LineShift& s,
                              std::array<int, kRows>& row_glyphs) {
  std::size_t bytes = 0;
  for (RowSet left = brought_in_rows(s); left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    int& glyphs = row_glyphs[static_cast<std::size_t>(row)];
    if (glyphs < 0) {
      const Look* looks = frame.target->data() + slot(row, 0);
      const Glyphs& table = *frame.glyphs;
      int sum = 0;
      for (int c = 0; c < kColumns; ++c) {
        const std::uint8_t glyph = look_glyph(looks[c]);
        if (glyph != kBlank) sum += table[glyph].size;
      }
      glyphs = sum;
    }
    bytes += static_cast<std::size_t>(glyphs);
  }
  return bytes;
}

// Of the line shift found and the blocks it widens to, the one whose rows brought in and
// scrolling region cost least (the widest on a tie).
LineShift cheapest_lines(const Frame& frame, const Looks& shown, const LineShift& s,
                         PenAndCursor start) {
  const LineBlocks blocks = widen_lines(frame, shown, s, start);
  // About what setting a scrolling region costs, and the move back from where it leaves the
  // cursor.
  constexpr std::size_t kRegionCost = 8;
  std::array<int, kRows> row_glyphs{};
  row_glyphs.fill(-1);
  const auto cost = [&](const LineShift& lines) {
    return brought_in_glyphs(frame, lines, row_glyphs) +
           (region_is(start.modes, lines.top, lines.bottom, frame.exact_height) ? 0 : kRegionCost);
  };
  LineShift best = blocks.widest;
  std::size_t best_cost = cost(best);
  const auto consider = [&](const LineShift& lines) {
    if (lines.top == best.top && lines.bottom == best.bottom) return;
    const std::size_t c = cost(lines);
    if (c < best_cost) {
      best = lines;
      best_cost = c;
    }
  };
  if (blocks.fits_region)
    consider(LineShift{start.modes.region_top, start.modes.region_bottom, s.by});
  consider(s);
  return best;
}

// The cells of the changed rows' spans.
int changed_cells(const Frame& frame) {
  int cells = 0;
  for (RowSet left = frame.changed; left != 0; left &= left - 1) {
    const Span& span = (*frame.spans)[static_cast<std::size_t>(std::countr_zero(left))];
    cells += span.last - span.first + 1;
  }
  return cells;
}

// The best block of rows moved up or down, if any saves enough glyphs to be priced.
bool find_line_shift(const Frame& frame, const Looks& shown, PenAndCursor start, LineShift& found) {
  if (std::popcount(frame.changed) < kLeastRowsForLines) return false;
  const Band band = band_of(frame.changed);
  const Look* target = frame.target->data();
  // Distances from the first changed rows to rows shown alike: the columns where a row changed
  // are compared first, which rules out nearly every row for one compare of a few cells.
  std::array<int, kMaxLineCandidates> distances{};
  std::size_t distance_count = 0;
  int probed = 0;
  for (RowSet left = frame.changed;
       left != 0 && probed < kRowsProbed && distance_count < kMaxLineCandidates;
       left &= left - 1, ++probed) {
    const int r = std::countr_zero(left);
    const Span& span = (*frame.spans)[static_cast<std::size_t>(r)];
    const auto width = static_cast<std::size_t>(span.last - span.first + 1);
    const Look* wanted = target + r * kColumns;
    const Look wanted_first = wanted[span.first];
    // The first changed column of the rows of the band, one row after another.
    const Look* first_shown = shown.data() + slot(band.first, span.first);
    const Look* last_shown = shown.data() + slot(band.last, span.first);
    for (const Look* at = first_shown; at <= last_shown; at += kColumns) {
      if (*at != wanted_first) continue;
      const int s = band.first + static_cast<int>((at - first_shown) / kColumns);
      const Look* row = shown.data() + s * kColumns;
      if (s == r || std::memcmp(wanted + span.first, row + span.first, width * sizeof(Look)) != 0 ||
          !same_row(wanted, row)) {
        continue;
      }
      const int d = s - r;
      if (std::find(distances.begin(),
                    distances.begin() + static_cast<std::ptrdiff_t>(distance_count),
                    d) == distances.begin() + static_cast<std::ptrdiff_t>(distance_count)) {
        distances[distance_count++] = d;
        if (distance_count == kMaxLineCandidates) break;
      }
    }
  }
  if (distance_count == 0) return false;
  const auto alike = [&](int row, int from) {
    return same_row(target + row * kColumns, shown.data() + from * kColumns);
  };
  constexpr RowShiftRule kLines{0, kColumns - 1, kLeastLineGain, BroughtIn::kBlanksFree};
  BlockShift s;
  if (!find_row_shift(frame, shown, kLines, std::span(distances.data(), distance_count), alike,
                      s)) {
    return false;
  }
  found = cheapest_lines(frame, shown, LineShift{s.top, s.bottom, s.by}, start);
  return true;
}

// The best rectangle moved up or down inside the columns the changes span, if any saves enough
// glyphs to be worth pricing: where the terminal has left and right margins.
bool find_block_shift(const Frame& frame, const Looks& shown, BlockShift& found) {
  if (std::popcount(frame.changed) < 2) return false;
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
  const RowShiftRule block{columns.first, columns.last, kLeastBlockGain, BroughtIn::kAllDrawn};
  if (!find_row_shift(frame, shown, block, kBlockDistances, alike, found)) return false;
  // Rows beyond it that move alike with it (the same cells a row away, as a pattern repeated
  // down the screen) are taken in, where that costs no more glyphs: the rectangle then comes out
  // the same for the next move, and the region and margins this one leaves set serve it.
  const int d = found.by;
  const int n = std::abs(d);
  const auto row_glyphs = [&](int row) {
    std::size_t bytes = 0;
    for (int c = columns.first; c <= columns.last; ++c) {
      bytes += frame.glyph_size(frame.target->data()[slot(row, c)]);
    }
    return bytes;
  };
  if (d > 0) {
    // Moved up: the rows above come along free; below, each row taken in frees the first row
    // brought in and is brought in itself.
    while (found.top > 0 && alike(found.top - 1, found.top - 1 + d)) --found.top;
    while (found.bottom + 1 < kRows && alike(found.bottom + 1 - n, found.bottom + 1) &&
           row_glyphs(found.bottom + 1) <= row_glyphs(found.bottom + 1 - n)) {
      ++found.bottom;
    }
  } else {
    while (found.bottom + 1 < kRows && alike(found.bottom + 1, found.bottom + 1 - n)) {
      ++found.bottom;
    }
    while (found.top > 0 && alike(found.top - 1 + n, found.top - 1) &&
           row_glyphs(found.top - 1) <= row_glyphs(found.top - 1 + n)) {
      --found.top;
    }
  }
  return true;
}

// Whether the cell shifts move one rectangle of rows alike, one row after another, which the
// columns' deletion and insertion make for all of them at once.
bool one_rectangle(const Plan& plan) {
  if (plan.cell_shift_count < 2) return false;
  const CellShift& first = plan.cell_shifts[0];
  for (std::size_t i = 1; i < plan.cell_shift_count; ++i) {
    const CellShift& s = plan.cell_shifts[i];
    if (s.row != first.row + static_cast<int>(i) || s.first != first.first ||
        s.last != first.last || s.by != first.by) {
      return false;
    }
  }
  return true;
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
  // On a terminal that ends where the picture does, a run moved right to the last column
  // through cells all alike (a line's blank end) needs no deletion to keep what lies right of
  // it: only the cells it pushes into those alike ones can come out wrong.
  bool to_edge = false;
  if (frame.exact_width && last + 1 < kColumns) {
    const Look tail = target[last + 1];
    int c = last + 2;
    while (c < kColumns && target[c] == tail) ++c;
    to_edge = c == kColumns;
  }
  std::ptrdiff_t best_gain = static_cast<std::ptrdiff_t>(kLeastCellGain);
  bool any = false;
  const int most = std::min(kMaxCellShift, last - first - 1);
  // Only a shift that puts the first changed cell right is looked at further: moved right by
  // n, the cell shown at `first` must be wanted n cells on; moved left, the cell shown n cells
  // on must be wanted at `first`.
  const auto consider = [&](int by) {
    const int n = std::abs(by);
    const bool edge = to_edge && by > 0;
    const int end = edge ? std::min(last + n, kColumns - 1) : last;
    std::ptrdiff_t gain = 0;
    for (int c = first; c <= end; ++c) {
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
      found = CellShift{row, first, edge ? kColumns - 1 : last, by};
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

// A run moved right to the last column through a line's blank end (on a terminal that ends
// there) comes out longer than the runs of the rows beside it: found again as on a wider
// terminal, it may be theirs, and join them in one rectangle.
void join_runs_to_the_edge(const Frame& frame, const Looks& shown, Plan& plan) {
  if (!frame.exact_width || plan.cell_shift_count < 2) return;
  int common_last = -1;
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    const int last = plan.cell_shifts[i].last;
    if (last == kColumns - 1) continue;
    if (common_last >= 0 && last != common_last) return;
    common_last = last;
  }
  if (common_last < 0) return;
  Frame wider = frame;
  wider.exact_width = false;
  for (std::size_t i = 0; i < plan.cell_shift_count; ++i) {
    CellShift& s = plan.cell_shifts[i];
    if (s.last != kColumns - 1) continue;
    CellShift again;
    const Span span = (*frame.spans)[static_cast<std::size_t>(s.row)];
    if (find_cell_shift(wider, frame.target->data() + s.row * kColumns,
                        shown.data() + s.row * kColumns, s.row, span, again) &&
        again.first == s.first && again.last == common_last && again.by == s.by) {
      s = again;
    }
  }
}

}  // namespace

Plan find_shifts(const Frame& frame, const Looks& shown, PenAndCursor start) {
  const Style pen = start.pen;
  Plan plan;
  if (!frame.features->insert_delete || frame.changed == 0) return plan;
  // Where the terminal has margins, a few cells moved up or down (a box, a small window) go as
  // a rectangle scrolled on its own, which brings in only its own columns: lines are looked for
  // first only for changes of many cells.
  const bool margins = frame.features->left_right_margins;
  const bool lines_first = changed_cells(frame) >= kLeastCellsForLinesFirst;
  if (margins && !lines_first && find_block_shift(frame, shown, plan.block)) {
    plan.has_block = true;
    return plan;
  }
  if (find_line_shift(frame, shown, start, plan.lines)) {
    plan.has_lines = true;
    const LinePen lines_pen = line_pen(frame, plan.lines, pen);
    plan.lines_pen = lines_pen.pen;
    plan.lines_brought_in = lines_pen.brought_in;
  }
  if (!plan.has_lines && margins && lines_first && find_block_shift(frame, shown, plan.block)) {
    // A rectangle moved up or down: nothing is left to shift sideways.
    plan.has_block = true;
    return plan;
  }
  // The rows a line shift moves come out right but for those it brings in, which come in
  // alike: none has cells to shift sideways.
  for (RowSet left = frame.changed; left != 0; left &= left - 1) {
    const int r = std::countr_zero(left);
    if (plan.has_lines && r >= plan.lines.top && r <= plan.lines.bottom) continue;
    const Look* target = frame.target->data() + r * kColumns;
    const Look* now = shown.data() + r * kColumns;
    CellShift s;
    if (find_cell_shift(frame, target, now, r, (*frame.spans)[static_cast<std::size_t>(r)], s)) {
      plan.cell_shifts[plan.cell_shift_count++] = s;
    }
  }
  // Inserting in insert mode costs its switch on once (nothing where a frame before left it on);
  // inserting blanks costs a control for each row.
  plan.insert_mode =
      plan.cell_shift_count > 1 || (plan.cell_shift_count == 1 && start.modes.insert);
  // Where the terminal has column editing, a rectangle of rows moved sideways has its columns
  // deleted and inserted for all its rows at once, inside a scrolling region round them. That
  // region costs about what a deletion and a line feed on two rows save: for two rows, only where
  // it is set already.
  const bool column_editing = frame.features->left_right_margins && frame.features->column_editing;
  if (column_editing && !plan.has_lines && !one_rectangle(plan)) {
    Plan joined = plan;
    join_runs_to_the_edge(frame, shown, joined);
    if (one_rectangle(joined)) plan = joined;
  }
  if (column_editing && !plan.has_lines && one_rectangle(plan)) {
    const int top = plan.cell_shifts[0].row;
    const int bottom = plan.cell_shifts[plan.cell_shift_count - 1].row;
    plan.column_edits = bottom - top + 1 >= kLeastRowsForColumns ||
                        (start.modes.region_top == top && start.modes.region_bottom == bottom);
  }
  return plan;
}

}  // namespace wendril::terminal::drawing
