// Draws a frame in a given order of drawing: the bytes themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame.h"

namespace wendril::terminal::drawing {

inline constexpr std::string_view kEraseToEnd = "\x1b[K";

// Draws a frame to `out` in the order of drawing chosen for it, from the terminal's state
// before it: the cells of each segment, the moves and the attribute changes between them.
class Painter {
 public:
  // Drawing is never given up, unlike an Estimate's pricing.
  [[nodiscard]] static constexpr bool beaten() { return false; }
  // The approaches taken go to `record` where given; those in `replay` are taken again, in
  // order, where they fit.
  Painter(const Frame& frame, const Work& work, Style pen, CursorPlace cursor, std::string& out,
          const ApproachLog* replay = nullptr, ApproachLog* record = nullptr)
      : frame_(&frame),
        work_(&work),
        todo_(frame.pending),
        pen_(pen),
        pen_key_(drawn_key(pen)),
        cursor_(cursor),
        out_(&out),
        replay_(replay != nullptr && !replay->overflowed ? replay : nullptr),
        record_(record) {}

  [[nodiscard]] bool pending(int cell) const { return todo_.has(cell); }
  [[nodiscard]] Style pen() const { return pen_; }
  [[nodiscard]] CursorPlace cursor() const { return cursor_; }

  // Draws every pending cell of the segment, in order (cells drawn on the way are skipped).
  // `next_style` is the style drawn after these cells, if known: a cell's pen is chosen to be
  // cheap to leave for it.
  void draw_segment(const Segment& s, const Style* next_style) {
    int cell = s.first;
    while (cell <= s.last && !pending(cell)) ++cell;
    if (cell > s.last) return;
    if (!s.plain) {
      for (; cell <= s.last; ++cell) {
        if (!pending(cell)) continue;
        if (draw_inside(cell)) continue;
        draw(cell, next_style);
      }
      return;
    }
    const int row_start = s.row * kColumns;
    const std::uint32_t key = work_->groups[s.group];
    if (key == pen_key_ && todo_.has_all(cell, s.last + 1)) {
      // The pen draws it already, so every cell is written in turn once the cursor is there.
      reach(cell, s.row, cell - row_start, pen_, key);
      write_glyphs_of(s, cell);
      return;
    }
    draw_plain(cell, s.row, cell - row_start, next_style);
    if (cell == s.last) return;
    if (cursor_.row == s.row && cursor_.column == cell + 1 - row_start &&
        todo_.has_all(cell + 1, s.last + 1)) {
      write_glyphs_of(s, cell + 1);
      return;
    }
    for (++cell; cell <= s.last; ++cell) {
      if (pending(cell)) draw_plain(cell, s.row, cell - row_start, next_style);
    }
  }

  // What it would cost to start drawing `cell` from here: the move and the attribute change.
  [[nodiscard]] std::size_t approach_size(int cell) const {
    const std::uint32_t key = style_key(target(cell));
    const Style pen = key == pen_key_ ? pen_ : new_pen(unpack(key), nullptr);
    return plan_reach(cell, row_of(cell), column_of(cell), key).size + sgr_size(pen_, pen);
  }

  void move_to(int row, int column) {
    EscapeBuffer move;
    append_move(move, cursor_, row, column);
    move.append_to(*out_);
    cursor_ = CursorPlace{row, column};
  }

 private:
  // The most common cell of all, inside a segment being drawn: the cursor is on it, the pen
  // draws it, and the next cell differs, so draw() would write its glyph and nothing else.
  // Returns false, drawing nothing, for any other cell.
  bool draw_inside(int cell) {
    const int column = column_of(cell);
    if (cursor_.column != column || cursor_.row != row_of(cell)) return false;
    const Look look = target(cell);
    if (style_key(look) != pen_key_ || erasable(look)) return false;
    if (column + 1 < kColumns && target(cell + 1) == look) return false;
    write_glyph(cell, look_glyph(look), column);
    return true;
  }

  // The cells of plain segment `s` from `first` on, each written where the last one left the
  // cursor, in the pen it is in: the cursor is on `first` and the pen draws them.
  void write_glyphs_of(const Segment& s, int first) {
    append_glyphs(*out_, *frame_, first, s.last);
    todo_.remove(first, s.last + 1);
    const int next = s.last - s.row * kColumns + 1;
    cursor_.column = next >= kColumns ? -1 : next;
  }

  // draw() for a cell of a plain segment: unlike the cell after it, so drawn alone.
  void draw_plain(int cell, int row, int column, const Style* next_style) {
    const Look look = target(cell);
    const std::uint32_t key = style_key(look);
    const Style pen = key == pen_key_ ? pen_ : new_pen(unpack(key), next_style);
    if (erasable(look) && pen != pen_) {
      // A lone blank is erased only where changing to its plain style saves more than the
      // erase costs over writing it.
      const Style style = unpack(key);
      const std::size_t write_cost = sgr_size(pen_, pen) + glyph_size(kBlank);
      const std::size_t penalty = column + 1 >= kColumns ? 0 : kEraseMovePenalty;
      if (sgr_size(pen_, style) + count_size(1) + penalty < write_cost) {
        reach(cell, row, column, style, key);
        set_pen(style, key);
        // Blanks up to the row's end in the terminal's own background are erased to the end.
        int same_end = column;
        while (same_end + 1 < kColumns && target(cell + same_end + 1 - column) == look) ++same_end;
        const bool to_end = same_end == kColumns - 1 && style.bg == kDefaultColour;
        out_->append(to_end ? kEraseToEnd : std::string_view("\x1b[X"));
        todo_.remove(cell, cell + 1);
        return;
      }
    }
    reach(cell, row, column, pen, key);
    set_pen(pen, key);
    write_glyph(cell, look_glyph(look), column);
  }

  void write_glyph(int cell, std::uint8_t glyph, int column) {
    append_glyph(glyph);
    todo_.remove(cell, cell + 1);
    cursor_.column = column + 1 >= kColumns ? -1 : column + 1;
  }

  // Draws the cell and, when cheaper, the run of equal cells that follows it.
  void draw(int cell, const Style* next_style) {
    const Look look = target(cell);
    const std::uint32_t key = style_key(look);
    const Style style = unpack(key);
    const std::uint8_t glyph = look_glyph(look);
    const int row = row_of(cell);
    const int column = cell - row * kColumns;
    const int row_start = cell - column;

    // The run of cells from here that look the same, up to its last pending one.
    int run_end = column;
    int same_end = column;
    while (same_end + 1 < kColumns && target(row_start + same_end + 1) == look) {
      ++same_end;
      if (pending(row_start + same_end)) run_end = same_end;
    }
    int count = run_end - column + 1;

    Style pen = key == pen_key_ ? pen_ : new_pen(style, next_style);
    bool erase = false;
    if (erasable(look)) {
      const std::size_t write_cost = sgr_size(pen_, pen) + write_size(glyph, count);
      // Erasing to the end of the line reaches past the picture on a wider terminal, which is
      // harmless only where the blank is in the terminal's own default background.
      const bool erase_to_end = same_end == kColumns - 1 && style.bg == kDefaultColour;
      const std::size_t erase_size = erase_to_end ? kEraseToEnd.size() : count_size(count);
      const std::size_t penalty = column + count >= kColumns ? 0 : kEraseMovePenalty;
      const std::size_t erase_cost = sgr_size(pen_, style) + erase_size + penalty;
      if (erase_cost < write_cost) {
        erase = true;
        pen = style;
        if (erase_to_end) count = kColumns - column;
        reach(cell, row, column, pen, key);
        set_pen(pen, key);
        if (erase_to_end) {
          out_->append(kEraseToEnd);
        } else {
          EscapeBuffer bytes;
          add_count(bytes, count, 'X');
          bytes.append_to(*out_);
        }
      }
    }
    if (!erase) {
      reach(cell, row, column, pen, key);
      set_pen(pen, key);
      write_glyphs(glyph, count);
    }
    todo_.remove(cell, cell + count);
    if (!erase) {
      const int next = column + count;
      cursor_.column = next >= kColumns ? -1 : next;
    }
  }

  [[nodiscard]] std::size_t sgr_size(Style from, Style to) const {
    return frame_->sgr_size(from, to);
  }

  [[nodiscard]] Style new_pen(Style style, const Style* next_style) const {
    return drawing::new_pen(*frame_, pen_, style, next_style);
  }

  [[nodiscard]] std::size_t glyph_size(std::uint8_t glyph) const {
    return (*frame_->glyphs)[glyph].size;
  }

  [[nodiscard]] std::size_t write_size(std::uint8_t glyph, int count) const {
    const std::size_t one = glyph_size(glyph);
    const std::size_t plain = one * static_cast<std::size_t>(count);
    if (!frame_->features->repeat_character || count < 2) return plain;
    return std::min(plain, one + count_size(count - 1));
  }

  void append_glyph(std::uint8_t glyph) {
    const Glyph& g = (*frame_->glyphs)[glyph];
    out_->append(g.bytes.data(), g.size);
  }

  void write_glyphs(std::uint8_t glyph, int count) {
    const std::size_t plain = glyph_size(glyph) * static_cast<std::size_t>(count);
    if (write_size(glyph, count) < plain) {
      // REP repeats the graphic character just written, in the current pen.
      append_glyph(glyph);
      EscapeBuffer repeat;
      add_count(repeat, count - 1, 'b');
      repeat.append_to(*out_);
      return;
    }
    for (int i = 0; i < count; ++i) append_glyph(glyph);
  }

  // `key` is the style `pen` draws.
  void set_pen(Style pen, std::uint32_t key) {
    if (pen == pen_) return;
    append_pen(*out_, *frame_, pen_, pen);
    pen_ = pen;
    pen_key_ = key;
  }

  // Takes the cursor to `cell`, on `row` at `column`. Writing through a few cells to the left of
  // it can be shorter than moving there straight: the cells show what they should, or will with
  // `pen` (which draws `key`), the pen `cell` is drawn in. The cursor then goes to the first of
  // them.
  void reach(int cell, int row, int column, Style pen, std::uint32_t key) {
    if (cursor_.row == row && cursor_.column == column) return;
    Approach approach{};
    if (!take_again(cell, column, key, approach)) approach = plan_reach(cell, row, column, key);
    if (record_ != nullptr) record_->add(approach, column);
    EscapeBuffer move;
    append_move(move, cursor_, row, approach.from_column);
    move.append_to(*out_);
    const int row_start = cell - column;
    if (approach.from_column < column) {
      for (int c = approach.from_column; c < column; ++c) {
        if (c == approach.split_column) set_pen(pen, key);
        append_glyph(look_glyph(target(row_start + c)));
      }
      todo_.remove(row_start + approach.from_column, cell);
    }
    cursor_ = CursorPlace{row, column};
  }

  // The next approach of the replayed log, where it fits: its cells written through are on the
  // screen, those before the pen changes drawn by the current pen and the rest by the cell's.
  bool take_again(int cell, int column, std::uint32_t key, Approach& approach) {
    if (replay_ == nullptr || replayed_ == replay_->count) return false;
    const int from = column - replay_->lead[replayed_];
    const int split = column - replay_->split[replayed_];
    ++replayed_;
    if (from < 0 || split < from || split > column) return false;
    const int row_start = cell - column;
    for (int c = from; c < column; ++c) {
      const std::uint32_t drawn_by = c < split ? pen_key_ : key;
      if (style_key(target(row_start + c)) != drawn_by) return false;
    }
    approach = Approach{from, split, 0, 0};
    return true;
  }

  [[nodiscard]] Approach plan_reach(int cell, int row, int column, std::uint32_t pen_key) const {
    return drawing::plan_reach(*frame_, cursor_, pen_key_, cell, row, column, pen_key);
  }

  [[nodiscard]] Look target(int cell) const { return (*frame_->target)[slot(cell)]; }

  const Frame* frame_;
  const Work* work_;
  CellSet todo_;
  Style pen_;
  std::uint32_t pen_key_;  // the style pen_ draws
  CursorPlace cursor_;
  std::string* out_;
  const ApproachLog* replay_;
  std::size_t replayed_ = 0;
  ApproachLog* record_;
};

}  // namespace wendril::terminal::drawing
