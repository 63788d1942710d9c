// Pictures that change the way screens do when things move: a box walked over a background,
// blocks of rows scrolled, cells inserted and deleted in a row. For the tests of the shifts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "wendril/terminal/picture.h"

namespace wendril::test {

class ShiftScenes {
 public:
  explicit ShiftScenes(unsigned seed) : random_(seed) {
    for (int r = 0; r < terminal::kRows; ++r) {
      for (int c = 0; c < terminal::kColumns; ++c) set(under_, r, c, text_cell(r));
    }
    picture_ = under_;
  }

  [[nodiscard]] const terminal::Picture& picture() const { return picture_; }

  // One change of a random kind.
  void change() {
    switch (below(4)) {
      case 0:
        move_box();
        break;
      case 1:
        scroll_rows();
        break;
      case 2:
        edit_cells();
        break;
      default:
        scatter();
        break;
    }
  }

  // The box moved by a step or two in any direction, over what lies under it.
  void move_box() {
    box_row_ = std::clamp(box_row_ + below(5) - 2, 0, terminal::kRows - kBoxRows);
    box_column_ = std::clamp(box_column_ + below(7) - 3, 0, terminal::kColumns - kBoxColumns);
    picture_ = under_;
    for (int r = 0; r < kBoxRows; ++r) {
      for (int c = 0; c < kBoxColumns; ++c) {
        const bool edge = r == 0 || r == kBoxRows - 1 || c == 0 || c == kBoxColumns - 1;
        set(picture_, box_row_ + r, box_column_ + c, edge ? 0x70CD : 0x7020);
      }
    }
  }

  // A block of rows moved up or down (now and then the whole screen), the rows brought in
  // written with new text.
  void scroll_rows() {
    const bool whole = below(4) == 0;
    const int top = whole ? 0 : below(terminal::kRows - 2);
    const int bottom = whole ? terminal::kRows - 1 : top + 1 + below(terminal::kRows - top - 1);
    const int n = 1 + below(std::min(3, bottom - top));
    const bool up = below(2) == 0;
    terminal::Picture was = under_;
    for (int r = top; r <= bottom; ++r) {
      const int from = up ? r + n : r - n;
      for (int c = 0; c < terminal::kColumns; ++c) {
        set(under_, r, c,
            from >= top && from <= bottom ? was.at(from, c) : text_cell(r + below(9)));
      }
    }
    picture_ = under_;
  }

  // Cells inserted into or deleted from a span of a row.
  void edit_cells() {
    const int row = below(terminal::kRows);
    const int first = below(terminal::kColumns - 4);
    const int last = first + 3 + below(terminal::kColumns - first - 3);
    const int n = 1 + below(std::min(4, last - first));
    const bool right = below(2) == 0;
    terminal::Picture was = under_;
    for (int c = first; c <= last; ++c) {
      const int from = right ? c - n : c + n;
      set(under_, row, c,
          from >= first && from <= last ? was.at(row, from) : text_cell(row + below(5)));
    }
    picture_ = under_;
  }

  // A few cells anywhere.
  void scatter() {
    for (int k = below(6); k > 0; --k) {
      set(under_, below(terminal::kRows), below(terminal::kColumns), text_cell(below(25)));
    }
    picture_ = under_;
  }

 private:
  static constexpr int kBoxRows = 5;
  static constexpr int kBoxColumns = 12;

  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // Text of a few colours (and blanks on a coloured background), chosen by the row.
  std::uint16_t text_cell(int seed) {
    static constexpr std::uint8_t kAttributes[] = {0x07, 0x1E, 0x07, 0x4F, 0x02, 0x87};
    const std::uint8_t attribute = kAttributes[static_cast<unsigned>(seed) % 6];
    const int kind = below(6);
    const std::uint8_t character = kind == 0   ? 0x20
                                   : kind == 1 ? 0xB3
                                               : static_cast<std::uint8_t>('a' + below(26));
    return static_cast<std::uint16_t>(attribute << 8 | character);
  }

  static void set(terminal::Picture& p, int row, int column, std::uint16_t cell) {
    p.cells[static_cast<std::size_t>(row * terminal::kColumns + column)] = cell;
  }

  std::mt19937 random_;
  terminal::Picture under_;
  terminal::Picture picture_;
  int box_row_ = 8;
  int box_column_ = 30;
};

}  // namespace wendril::test
