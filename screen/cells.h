// The small steps that every operation storing into a window's cells takes: its blank, a run of a
// row filled, and the change noted.
//
// Plain functions private to each file that includes this, not inline ones: the compiler weighs
// them as it weighs any function of the file, so output.cpp compiles to the code it had when they
// were its own (on DOS, where size counts, an inline one is copied into every caller).
#pragma once

#include <cstdint>

#include "rectangle.h"
#include "wendril/screen.h"

namespace wendril::detail {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see above

constexpr Cell kSpace = 0x20;

// What output makes where it blanks a cell: the window's attrs on a space.
[[maybe_unused]] Cell blank_of(const Window* win) { return static_cast<Cell>(win->attrs | kSpace); }

// Cells first .. count - 1 of a row.
[[maybe_unused]] void fill_row(Cell* row, std::int16_t first, std::int16_t count, Cell value) {
  for (std::int16_t c = first; c < count; ++c) row[c] = value;
}

// Output skips the region bookkeeping once the whole window is known to be changed. Its rectangles
// are inside the window: the cursor is, and the rows and columns given are the window's.
[[maybe_unused]] void note_change(Window* win, std::int16_t y0, std::int16_t x0, std::int16_t y1,
                                  std::int16_t x1) {
  if ((win->flags & WF_TOUCHED) == 0) grow_change_region(win, y0, x0, y1, x1);
}

// Rows that a rotation may work on: inside the window, top not below bottom. Anything else would
// read row pointers outside the array or leave two pointers to one row and lose another.
[[maybe_unused]] bool valid_rows(const Window* win, std::int16_t top, std::int16_t bottom) {
  return top >= 0 && top <= bottom && bottom < win->maxy;
}

}  // namespace
}  // namespace wendril::detail
