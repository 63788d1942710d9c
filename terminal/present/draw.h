// Drawing a frame by a plan: its shifts made, then every changed row painted. The same drawing
// paints (the bytes kept) and prices (the bytes only counted), so that a plan's price is what
// painting it writes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame.h"
#include "painter.h"
#include "plans.h"

namespace wendril::terminal::drawing {

inline constexpr int kLastRow = kRows - 1;

// The band of rows a frame can touch: from its first changed row to its last.
struct Band {
  int first;
  int last;
};
inline Band band_of(RowSet rows) { return Band{std::countr_zero(rows), last_row(rows)}; }
// The rows `first` to `last`.
constexpr RowSet rows_between(int first, int last) {
  return ((RowSet{2} << static_cast<unsigned>(last)) - 1) & ~(row_bit(first) - 1);
}
// The rows a shift of rows up or down (a LineShift or a BlockShift) brings in: the last ones of
// its block moved up, the first moved down.
template <typename RowShift>
constexpr RowSet brought_in_rows(const RowShift& s) {
  const int n = s.by < 0 ? -s.by : s.by;
  if (n == 0) return 0;
  const int first_in = s.by > 0 ? s.bottom + 1 - n : s.top;
  return rows_between(first_in, first_in + n - 1);
}

// The band of rows drawing a frame by `plan` can touch: the changed rows and the rows its lines
// or its rectangle moved (which may reach past the changes, over rows moving leaves right).
Band plan_band(const Frame& frame, const Plan& plan);

// The rows whose looks drawing the frame by `plan` writes: the changed rows and the rows its
// lines bring in, or the whole band where a rectangle moves. A row its lines move that did not
// change is left as it was: it showed what is wanted there, and moved it still does (lines are
// moved only where every row of the block but those brought in comes out as wanted).
RowSet rows_drawn(const Frame& frame, const Plan& plan);

// The rows of `rows`, copied from `from` into `to`.
void copy_rows(RowSet rows, const Looks& from, Looks& to);

// What moving rows does to the looks the terminal shows: the cells of rows `top` to `bottom` and
// columns `left` to `right` move up by `by` rows (down for a negative `by`), those that leave
// are lost and those that come in show `fill`. Lines deleted and inserted move whole rows and
// bring them in blank (blank_in); a rectangle scrolled inside margins brings in cells no one
// vouches for (kUnknownLook).
void move_rows(Looks& looks, int top, int bottom, int left, int right, int by, Look fill);

// What a blank row brought in with `pen` shows.
inline Look blank_in(Style pen) { return pen == Style{} ? kClearedLook : make_look(kBlank, pen); }

// The pen a line shift is made with, and what the rows it brings in show.
struct LinePen {
  Style pen;
  Look brought_in;
};

// Rows come in blank in the pen's colours (or the default ones on a terminal that does not
// erase in the background): relied on only for a pen without attributes, and for colours only
// where the terminal erases in them and no column lies right of the picture to be coloured. A
// block that reaches the bottom row, moved up, pulls in rows from below the picture unless the
// terminal ends there: only the default pen is sure to match them. Where nothing lies right of
// the picture and the terminal erases in the pen's colours, a pen with attributes is kept
// rather than reset when the rows it brings in are
// drawn nearly whole anyway (terminals disagree on whether erased cells take attributes, so
// their cells are then drawn as unknown): resetting it, and setting it again for them, costs more.
LinePen line_pen(const Frame& frame, const LineShift& lines, Style pen);

// Of `rows` (changed rows, not moved ones), those whose first change is in the style `pen` draws.
RowSet rows_in_style(const Frame& frame, RowSet rows, Style pen);

// What painting the frame by `plan`, which has no shifts, would write (counted only up to a
// little past `most`): it reads only the changed rows of `shown`, and writes nothing.
std::size_t price_painting(const Frame& frame, const Looks& shown, PenAndCursor start,
                           const Plan& plan, std::size_t most = SIZE_MAX);

// Draws the frame by `plan`, updating `shown` to what the terminal then shows; returns where the
// pen and cursor are left. `trace`, where given, gets every piece drawn.
PenAndCursor paint_plan(const Frame& frame, Looks& shown, PenAndCursor start, const Plan& plan,
                        std::string& out, std::string* trace = nullptr);

// What drawing the frame by `plan` would write (counted only up to a little past `most`), from
// the same drawing: for a plan with shifts, `trial` is overwritten with the rows read and drawn.
std::size_t price_plan(const Frame& frame, const Looks& shown, PenAndCursor start, const Plan& plan,
                       Looks& trial, std::size_t most = SIZE_MAX);

}  // namespace wendril::terminal::drawing
