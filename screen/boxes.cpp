// Borders: a rectangle of line characters whose corners are chosen to join the lines given.
#include <utility>

#include "wendril/screen.h"

namespace wendril {
namespace {

enum CornerColumn { kHorizontal, kVertical, kTopLeft, kTopRight, kBottomRight, kBottomLeft };

const std::uint16_t* corners_for(Cell vert, Cell horiz) {
  const auto h = static_cast<std::uint16_t>(horiz & 0xFF);
  const auto v = static_cast<std::uint16_t>(vert & 0xFF);
  for (const auto& row : box_corner_table) {
    if (row[kHorizontal] == 0 || (row[kHorizontal] == h && row[kVertical] == v)) return row;
  }
  return box_corner_table[7];
}

}  // namespace

// Code page 437 line characters. Each row pairs a horizontal and a vertical line with the corners
// that join them: single and double lines mix, and the block characters make a solid frame.
const std::uint16_t box_corner_table[8][6] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blanks: an invisible frame
    {0x2D, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B},  // '-' '|' joined by '+'
    {0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},  // single lines
    {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8},  // double lines
    {0xC4, 0xBA, 0xD6, 0xB7, 0xBD, 0xD3},  // single horizontal, double vertical
    {0xCD, 0xB3, 0xD5, 0xB8, 0xBE, 0xD4},  // double horizontal, single vertical
    {0xDC, 0xDB, 0xDC, 0xDC, 0xDB, 0xDB},  // lower half block over full blocks
    {0x00, 0x00, 0xDA, 0xBF, 0xD9, 0xC0},  // end: any other pair gets single-line corners
};

std::int16_t box(Window* win, Cell vert, Cell horiz) {
  if (win == nullptr) return ERR;
  return wbox_region(win, vert, horiz, 0, 0, static_cast<std::int16_t>(win->maxy - 1),
                     static_cast<std::int16_t>(win->maxx - 1));
}

std::int16_t wbox_region(Window* win, Cell vert, Cell horiz, std::int16_t top, std::int16_t left,
                         std::int16_t bottom, std::int16_t right) {
  if (win == nullptr) return ERR;
  const auto row_inside = [win](std::int16_t r) { return r >= 0 && r < win->maxy; };
  const auto col_inside = [win](std::int16_t c) { return c >= 0 && c < win->maxx; };
  if (top == bottom && left == right) return ERR;
  if (!row_inside(top) || !row_inside(bottom) || !col_inside(left) || !col_inside(right))
    return ERR;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);

  // The edges stop one cell short of the far corner, so a one-row or one-column rectangle leaves
  // its last cell as it was. The cells go in whole: the window's attrs are not ORed in.
  for (std::int16_t c = left; c < right; ++c) {
    win->line[top][c] = horiz;
    win->line[bottom][c] = horiz;
  }
  for (std::int16_t r = top; r < bottom; ++r) {
    win->line[r][left] = vert;
    win->line[r][right] = vert;
  }
  if (bottom > top && right > left) {
    const std::uint16_t* corner = corners_for(vert, horiz);
    const auto attr = static_cast<std::uint16_t>(horiz & 0xFF00);
    win->line[top][left] = static_cast<Cell>(attr | corner[kTopLeft]);
    win->line[top][right] = static_cast<Cell>(attr | corner[kTopRight]);
    win->line[bottom][right] = static_cast<Cell>(attr | corner[kBottomRight]);
    win->line[bottom][left] = static_cast<Cell>(attr | corner[kBottomLeft]);
  }
  touchwin(win);
  return OK;
}

}  // namespace wendril
