#include "plan_choice.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>

#include "draw.h"

namespace wendril::terminal::drawing {
namespace {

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
  copy_band(frame, first, shown, work.trial);
  const PenAndCursor painted = paint_plan(frame, work.trial, start, first, out, trace);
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
    // The terminal shows the target wherever the frame drew: in the rows of the changes and
    // those its lines moved.
    const Band band = plan_band(frame, first);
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
