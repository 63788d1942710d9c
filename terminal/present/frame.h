// One frame of the presenter: what the terminal shows, what it must show, and which rows differ.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "look.h"
#include "wendril/terminal/charset.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::terminal::drawing {

constexpr std::size_t slot(int cell) { return static_cast<std::size_t>(cell); }
constexpr std::size_t slot(int row, int column) { return slot(row * kColumns + column); }

using Looks = std::array<Look, kCells>;

// A look no cell has: a cell the presenter cannot vouch for (one a shift left empty) holds it,
// so that it is always drawn.
inline constexpr Look kUnknownLook = 0xFFFFFFFFU;
static_assert((kUnknownLook & kHidesGlyph) != 0, "no look of a cell has the table bit");

// The bytes that draw each PC character, copied once into plain storage: every cell drawn looks
// one up. UTF-8 glyphs, or those of the terminal's own character set (charset.h), some of them
// longer.
struct Glyph {
  std::array<char, kMostGlyphBytes> bytes;
  std::uint8_t size;
};
using Glyphs = std::array<Glyph, 256>;

// The table for `bytes`.
Glyphs glyph_table(const GlyphBytes& bytes);

// A style as a look holds it: packed and canonical, so that "does this pen draw that cell?" is
// one compare.
constexpr std::uint32_t style_key(Look look) { return look >> 8U; }
constexpr std::uint32_t drawn_key(Style pen) { return pack(canonical(pen)); }

// Rows of the picture as bits.
using RowSet = std::uint32_t;
static_assert(kRows <= 32, "a row set holds every row");
constexpr RowSet row_bit(int row) { return RowSet{1} << static_cast<unsigned>(row); }
// The last row of a set that is not empty; std::countr_zero gives the first.
constexpr int last_row(RowSet rows) {
  return std::numeric_limits<RowSet>::digits - 1 - std::countl_zero(rows);
}

// The columns of a row from the first cell to draw to the last: empty where first > last.
struct Span {
  int first = kColumns;
  int last = -1;
  [[nodiscard]] bool empty() const { return first > last; }
  void add(int column) {
    first = first < column ? first : column;
    last = last > column ? last : column;
  }
};
using Spans = std::array<Span, kRows>;
inline constexpr Span kWholeRow{0, kColumns - 1};

// What drawing one frame reads: the looks the terminal must show, the rows where they differ
// from what it shows, and how the terminal was found to behave.
struct Frame {
  const Looks* target;
  const Glyphs* glyphs;
  const TerminalFeatures* features;
  RowSet changed = 0;            // rows of the target that differ from what the terminal shows
  const Spans* spans = nullptr;  // per changed row, where it differs
  bool exact_width = false;   // the terminal is 80 columns wide: nothing lies right of the picture
  bool exact_height = false;  // the terminal is 25 rows high: nothing lies below the picture
  // Every row is drawn anew on a cleared screen: where the terminal is 80 columns wide, rows may
  // run on into the next with autowrap.
  bool repaint = false;

  [[nodiscard]] Look at(int row, int column) const { return (*target)[slot(row, column)]; }
  [[nodiscard]] std::size_t glyph_size(Look look) const { return (*glyphs)[look_glyph(look)].size; }
};

// Whether two rows of looks are alike, cell for cell.
bool same_row(const Look* a, const Look* b);

}  // namespace wendril::terminal::drawing
