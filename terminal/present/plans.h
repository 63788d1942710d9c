// How a frame is drawn: which shifts to make before painting what they did not supply, and the
// search for them, by comparing rows (whole rows moved up or down, runs of cells moved sideways in
// a row). Drawing a plan is draw.h's; keeping the shifts only where the painter prices the frame
// cheaper with them is plan_choice.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cursor_moves.h"
#include "frame.h"
#include "look.h"

namespace wendril::terminal::drawing {

// Rows `top` to `bottom` move up by `by` rows (down for a negative `by`); the rows that leave
// the block are lost, the rows that enter it come in blank. A block is moved only where every
// row of it but those brought in then shows what it should.
struct LineShift {
  int top = 0;
  int bottom = 0;
  int by = 0;
};

// On `row`, the cells from `first` to `last` move right by `by` cells (left for a negative
// `by`); the cells pushed out of the span are lost and the ones that enter it must be drawn.
struct CellShift {
  int row = 0;
  int first = 0;
  int last = 0;
  int by = 0;
};

// The cells of rows `top` to `bottom` and columns `left` to `right` move up by `by` rows (down
// for a negative `by`), inside margins set round them.
struct BlockShift {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  int by = 0;
};

// What a frame is drawn with besides painting.
struct Plan {
  bool has_lines = false;
  LineShift lines;
  // The pen the lines are moved with, and what the rows they bring in show (line_pen).
  Style lines_pen;
  Look lines_brought_in = 0;
  bool has_block = false;
  BlockShift block;
  std::size_t cell_shift_count = 0;
  std::array<CellShift, kRows> cell_shifts;
  // The cells the shifts leave empty are written in insert mode as the shifts make room,
  // rather than inserted blank and painted later.
  bool insert_mode = false;
  // The cell shifts move one rectangle of rows alike sideways: the columns are deleted and
  // inserted for all its rows at once, inside a scrolling region round them.
  bool column_edits = false;
  // The rows whose changes start in the style the pen draws are painted first, the rest after:
  // the pen then changes once where painting row by row would change it back and forth.
  bool pen_rows_first = false;

  // Whether anything is shifted.
  [[nodiscard]] bool shifts() const { return has_lines || has_block || cell_shift_count > 0; }
};

// Where drawing a frame started, and where it left the terminal: the pen, the cursor and the
// modes a batch may leave set for the next one (insert mode: the next frame's insertions then
// need no switch, and painting turns it off only where it writes over cells; the region and the
// margins: the next frame's lines or rectangle moved inside them need no setting).
struct PenAndCursor {
  Style pen;
  CursorPlace cursor;
  PresenterModes modes;
};

// Working memory for choosing a plan: what the terminal showed in the rows the plan painted
// first draws, to price the other on and to put back should the other win.
struct PlanWork {
  Looks trial;
};

// Step 2, find the shifts: the block of rows moved up or down and the runs of cells moved
// sideways that would save enough glyphs to be worth pricing, from the terminal's pen and modes.
Plan find_shifts(const Frame& frame, const Looks& shown, PenAndCursor start);

}  // namespace wendril::terminal::drawing
