/*
 * Prepares a frame for drawing: the pending cells are cut into segments of one row and one style,
 * and pen changes and cursor moves are priced in bytes. find_work must run first, as it resets the
 * counts in the shared Work and builds the segments and groups that find_orders and find_floors
 * read; those two do not depend on each other. new_pen and work_out_reach keep their answers in
 * the caches Frame points to, so a question is priced again only once its entry is gone.
 * append_glyphs and append_pen turn the choices into output bytes.
 */
#include "frame.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "wendril/terminal/cp437.h"

namespace wendril::terminal::drawing {
namespace {

// The pens that draw `style`: itself, and for two explicit colours also the reverse of the
// swapped pair. ANSI backgrounds are only the eight dark colours, so the swap needs a dark
// foreground there.
int pens_for(const Frame& frame, Style style, std::array<Style, 2>& pens) {
  pens[0] = style;
  // The default foreground cannot be asked for as a background, nor the other way round, so such a
  // style has no swapped pair.
  if (style.fg == kDefaultColour || style.bg == kDefaultColour) return 1;
  if (frame.features->colour == ColourDepth::kAnsi16 && style.fg >= 8) return 1;
  pens[1] = Style{style.bg, style.fg, static_cast<std::uint8_t>(style.flags | kReverse)};
  return 2;
}

}  // namespace

const Glyphs& glyphs() {
  static const Glyphs table = [] {
    Glyphs t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::string_view utf8 = cp437_utf8(static_cast<std::uint8_t>(i));
      t[i].size = static_cast<std::uint8_t>(std::min(utf8.size(), t[i].bytes.size()));
      std::copy_n(utf8.begin(), t[i].size, t[i].bytes.begin());
    }
    return t;
  }();
  return table;
}

// Each pen's cost is the change to it from `current` plus the cheapest change from it to a pen
// that draws `next_style`. A pen that costs 5 now and 0 next thus beats one that costs 3 and 4. On
// a tie the style itself wins, as it is tried first and only a lower cost replaces it.
Style new_pen(const Frame& frame, Style current, Style style, const Style* next_style) {
  std::array<Style, 2> pens{};
  const int n = pens_for(frame, style, pens);
  if (n == 1) return pens[0];
  const std::uint64_t key = PenChoices::key(current, style, next_style);
  Style chosen;
  if (frame.pen_choices->find(key, chosen)) return chosen;
  std::array<Style, 2> after{};
  const int m = next_style != nullptr ? pens_for(frame, *next_style, after) : 0;
  std::size_t best_cost = SIZE_MAX;
  for (int i = 0; i < n; ++i) {
    const Style pen = pens[static_cast<std::size_t>(i)];
    std::size_t cost = frame.sgr_size(current, pen);
    if (next_style != nullptr) {
      std::size_t least = SIZE_MAX;
      for (int j = 0; j < m; ++j) {
        least = std::min(least, frame.sgr_size(pen, after[static_cast<std::size_t>(j)]));
      }
      cost += least;
    }
    if (cost < best_cost) {
      best_cost = cost;
      chosen = pen;
    }
  }
  frame.pen_choices->keep(key, chosen);
  return chosen;
}

// plan_reach for an approach not priced yet in this frame.
Approach work_out_reach(const Frame& frame, CursorPlace cursor, std::uint32_t current_key, int cell,
                        int row, int column, std::uint32_t pen_key, std::uint64_t key) {
  Approach best{};
  const RowMoves moves(cursor, row);
  const auto move = static_cast<std::size_t>(moves.to(column));
  // The straight move is the baseline: a lead-in has to be strictly shorter to replace it.
  best = Approach{column, column, move, move};
  // Where no lead-in, even at a byte a cell, could beat the move, none is looked at.
  if (static_cast<std::size_t>(ApproachFloors(cursor).at(row, column)) >= move) {
    frame.approaches->keep(key, best);
    return best;
  }
  const int row_start = cell - column;
  const int reach_limit = std::max(0, column - kMaxWriteThrough);
  int split = column;
  bool in_split = true;
  std::size_t through = 0;
  // Walks left from the cell. The nearest cells may be in the new pen's style; after the first
  // that is not, the rest must be in the current pen's. With columns 8 and 9 in the new style and
  // 6 and 7 in the current one, a cell at column 10 may be reached from 6, with the pen changed at
  // 8.
  for (int from = column - 1; from >= reach_limit; --from) {
    const Look look = frame.at(row_start + from);
    if (in_split && style_key(look) == pen_key) {
      split = from;
    } else {
      in_split = false;
      if (style_key(look) != current_key) break;
    }
    through += frame.glyph_size(look_glyph(look));
    // The bytes written through only grow to the left, so nothing further on can win.
    if (through >= best.size) break;
    const auto from_move = static_cast<std::size_t>(moves.to(from));
    if (through + from_move < best.size) {
      best = Approach{from, std::max(from, split), through + from_move, from_move};
    }
  }
  frame.approaches->keep(key, best);
  return best;
}

// The cells must lie within one row's length, which is all the buffer holds. Every copy has the
// full fixed length, but `size` advances by the glyph's own bytes, so the next glyph overwrites
// the unused tail.
void append_glyphs(std::string& out, const Frame& frame, int first, int last) {
  std::array<char, kColumns * kMostGlyphBytes> bytes;
  std::size_t size = 0;
  for (int cell = first; cell <= last; ++cell) {
    const Glyph& g = (*frame.glyphs)[look_glyph(frame.at(cell))];
    std::memcpy(bytes.data() + size, g.bytes.data(), g.bytes.size());
    size += g.size;
  }
  out.append(bytes.data(), size);
}

void append_pen(std::string& out, const Frame& frame, Style from, Style pen) {
  EscapeBuffer sgr;
  append_sgr(sgr, frame.features->colour, from, true, pen);
  sgr.append_to(out);
}

void find_work(const std::array<Look, kCells>& target, const Glyphs& glyphs,
               std::span<const int> pending, const CellSet& pending_set, Work& work) {
  work.segment_count = 0;
  work.group_count = 0;
  // The segment being built, kept in locals: most pending cells extend it.
  Segment* current = nullptr;
  std::uint32_t current_style = 0;
  std::size_t bytes_so_far = 0;
  for (const int cell : pending) {
    const Look look = target[slot(cell)];
    const std::uint32_t style = style_key(look);
    const std::size_t bytes = glyphs[look_glyph(look)].size;
    // The column test ends a segment at the row's end, even where the next row goes on in the same
    // style.
    if (current != nullptr && current->last + 1 == cell && current_style == style &&
        column_of(cell) != 0) {
      current->last = cell;
      bytes_so_far += bytes;
      // A running sum: glyphs of 1, 3 and 1 bytes store 1, 4 and 5, so the size of a part of the
      // segment is one subtraction.
      work.glyph_bytes[slot(cell)] = bytes_so_far;
      continue;
    }
    // Neighbouring segments are mostly of few styles: the last one found is tried first.
    std::size_t group = current != nullptr ? current->group : 0;
    if (work.group_count == 0 || work.groups[group] != style) {
      const auto groups_end = work.groups.begin() + static_cast<std::ptrdiff_t>(work.group_count);
      group = static_cast<std::size_t>(std::find(work.groups.begin(), groups_end, style) -
                                       work.groups.begin());
      if (group == work.group_count) work.groups[work.group_count++] = style;
    }
    current = &work.segments[work.segment_count++];
    *current = Segment{cell, cell, row_of(cell), group, false, false, false, 0};
    current_style = style;
    bytes_so_far = bytes;
    work.glyph_bytes[slot(cell)] = bytes;
  }
  // The scan to the right passes the segment's end and cells that are not pending. If columns 5
  // and 7 are pending and 5 to 7 look the same, the segment at 5 is not plain, as one run could
  // draw both; the one at 7 still can be.
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    Segment& s = work.segments[i];
    s.plain = true;
    const int row_end = (s.row + 1) * kColumns;
    for (int cell = s.first; cell <= s.last && s.plain; ++cell) {
      const Look look = target[slot(cell)];
      for (int next = cell + 1; s.plain && next < row_end && target[slot(next)] == look; ++next) {
        s.plain = !pending_set.has(next);
      }
    }
  }
}

void find_orders(Work& work) {
  // Without segments, `segment_count - 1` would wrap round.
  if (work.segment_count > 0) {
    work.next_other[work.segment_count - 1] = work.segment_count;
    // Runs backwards because each entry may copy the one after it: groups 0, 0, 1, 0 give 2, 2, 3,
    // 4.
    for (std::size_t i = work.segment_count - 1; i-- > 0;) {
      work.next_other[i] =
          work.segments[i + 1].group != work.segments[i].group ? i + 1 : work.next_other[i + 1];
    }
  }
  // Each group's segments, row-major: counted, then placed.
  std::fill_n(work.group_begin.begin(), work.group_count + 1, std::size_t{0});
  // Counts go one place up, so that the running sum turns them into starts: groups 0, 0, 1, 0
  // count as 0, 3, 1 and become 0, 3, 4.
  for (std::size_t i = 0; i < work.segment_count; ++i)
    ++work.group_begin[work.segments[i].group + 1];
  std::partial_sum(work.group_begin.begin(),
                   work.group_begin.begin() + static_cast<std::ptrdiff_t>(work.group_count + 1),
                   work.group_begin.begin());
  // The next free place of each group, in a copy, as group_begin must keep the starts. Taking
  // segments in ascending order keeps each group row-major.
  std::array<std::size_t, kCells> placed;
  std::copy_n(work.group_begin.begin(), work.group_count, placed.begin());
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    work.by_group[placed[work.segments[i].group]++] = i;
  }
}

void find_floors(const Frame& frame, Work& work) {
  const bool repeats = frame.features->repeat_character;
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    Segment& s = work.segments[i];
    s.floor_bytes = 0;
    const int row_start = s.row * kColumns;
    for (int cell = s.first; cell <= s.last; ++cell) {
      const Look look = frame.at(cell);
      // The cell before counts whether or not it is pending, but never across the start of a row.
      const bool like_before = cell > row_start && frame.at(cell - 1) == look;
      if (cell == s.first) s.clean_start = !like_before;
      // For AAA, a plain blank and B, all glyphs of one byte, the floor is 2 where the terminal
      // repeats characters and 4 where it does not, if the cell before differs.
      if (!erasable(look) && !(repeats && like_before))
        s.floor_bytes += frame.glyph_size(look_glyph(look));
    }
    s.written_end = s.last > s.first || !erasable(frame.at(s.first));
  }
}

}  // namespace wendril::terminal::drawing
