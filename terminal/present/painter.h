// Draws a frame: the moves, attribute changes, glyphs, erases and shifts that turn what the
// terminal shows into what it must show. One painter both paints and prices: it writes into a
// sink that either keeps the bytes or only counts them, so a price is what painting writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "cursor_moves.h"
#include "escape.h"
#include "frame.h"
#include "look.h"
#include "palette.h"
#include "wendril/terminal/controls.h"

namespace wendril::terminal::drawing {

// Writing through unchanged cells beats a cursor move (three to five bytes) only for short gaps.
constexpr int kMaxWriteThrough = 8;
// An erase leaves the cursor where it began, so the next move usually costs a little more than
// after writing the blanks out.
constexpr std::size_t kEraseMovePenalty = 3;

inline constexpr std::string_view kEraseToEnd = "\x1b[K";
inline constexpr std::string_view kInsertModeOn = "\x1b[4h";
inline constexpr std::string_view kInsertModeOff = "\x1b[4l";
// Left and right margin mode (DECLRMM): DECSLRM is taken only while it is on, and turning it off
// takes the margins away.
inline constexpr std::string_view kMarginModeOn = "\x1b[?69h";
inline constexpr std::string_view kMarginModeOff = "\x1b[?69l";

// The bytes of a frame, appended to the batch, gathered first in a buffer of its own so that
// the many small pieces cost no string growth each. With a trace, every piece is also described
// there.
class ByteSink {
 public:
  ByteSink(std::string& out, ColourDepth depth, std::string* trace = nullptr)
      : out_(&out), depth_(depth), trace_(trace) {}
  ~ByteSink() { flush(); }
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // The glyph's whole storage is copied, which costs less than copying just its size.
  void glyph(const Glyph& g) {
    if (size_ + g.bytes.size() > buffer_.size()) flush();
    std::memcpy(buffer_.data() + size_, g.bytes.data(), g.bytes.size());
    size_ += g.size;
    if (trace_ != nullptr) note("glyphs", std::string_view(g.bytes.data(), g.size));
  }
  void control(std::string_view bytes) {
    put(bytes);
    if (trace_ != nullptr) note("control", bytes);
  }
  void count(int count, char final_byte) {
    EscapeBuffer bytes;
    bytes.add_count(count, final_byte);
    put(bytes.view());
    if (trace_ != nullptr) note("control", bytes.view());
  }
  void move(CursorPlace from, int row, int column) {
    EscapeBuffer bytes;
    append_move(bytes, from, row, column);
    put(bytes.view());
    if (trace_ != nullptr) note("move", bytes.view());
  }
  void pen(Style from, Style to) {
    EscapeBuffer bytes;
    append_sgr(bytes, depth_, from, true, to);
    put(bytes.view());
    if (trace_ != nullptr) note("pen", bytes.view());
  }
  // Everything so far, in the batch.
  void flush() {
    out_->append(buffer_.data(), size_);
    size_ = 0;
  }
  [[nodiscard]] ColourDepth depth() const { return depth_; }
  // Painting is never given up.
  [[nodiscard]] static constexpr bool beaten() { return false; }

 private:
  void note(std::string_view what, std::string_view bytes) {
    *trace_ += "    ";
    *trace_ += what;
    *trace_ += ' ';
    *trace_ += std::to_string(bytes.size());
    *trace_ += ": ";
    for (const char c : bytes) {
      if (c == '\x1b') {
        *trace_ += "ESC";
      } else if (static_cast<unsigned char>(c) < 0x20) {
        *trace_ += '^';
        *trace_ += static_cast<char>(c + 0x40);
      } else {
        *trace_ += c;
      }
    }
    *trace_ += '\n';
  }

  // Every piece is a sequence built in an EscapeBuffer or a short constant.
  void put(std::string_view bytes) {
    const std::size_t size = std::min(bytes.size(), EscapeBuffer::kCapacity);
    if (size_ + size > buffer_.size()) flush();
    std::memcpy(buffer_.data() + size_, bytes.data(), size);
    size_ += size;
  }

  std::string* out_;
  ColourDepth depth_;
  std::string* trace_;
  std::array<char, 1024> buffer_;
  static_assert(1024 >= EscapeBuffer::kCapacity, "a piece fits the buffer");
  std::size_t size_ = 0;
};

// The size of what a ByteSink would write, from the same calls. The sizes of moves and
// attribute changes come from tables checked against the sequences built.
class CountSink {
 public:
  // Past `most` bytes the count is beaten: the painter may stop there.
  explicit CountSink(ColourDepth depth, std::size_t most = SIZE_MAX) : depth_(depth), most_(most) {}
  [[nodiscard]] bool beaten() const { return size_ > most_; }

  void glyph(const Glyph& g) { size_ += g.size; }
  void control(std::string_view bytes) { size_ += bytes.size(); }
  void count(int count, char /*final_byte*/) {
    size_ += static_cast<std::size_t>(csi_count_size(count));
  }
  void move(CursorPlace from, int row, int column) {
    size_ += static_cast<std::size_t>(move_size(from, row, column));
  }
  void pen(Style from, Style to) { size_ += sgr_size(depth_, from, to); }
  [[nodiscard]] ColourDepth depth() const { return depth_; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  ColourDepth depth_;
  std::size_t most_;
  std::size_t size_ = 0;
};

// Whether a scrolling region of rows `top` to `bottom` is the whole screen: a bottom of -1 is,
// and so are rows 0 to 24 where the screen ends with the picture (`exact_height`).
constexpr bool whole_screen_region(int top, int bottom, bool exact_height) {
  return bottom < 0 || (top == 0 && bottom == kRows - 1 && exact_height);
}
// Whether the scrolling region the terminal has (`modes`) is rows `top` to `bottom` already.
constexpr bool region_is(const PresenterModes& modes, int top, int bottom, bool exact_height) {
  return whole_screen_region(top, bottom, exact_height)
             ? modes.region_bottom < 0
             : top == modes.region_top && bottom == modes.region_bottom;
}

// Draws into `shown` (what the terminal shows, kept up to date cell by cell) from the pen and
// cursor the terminal has. A painter that does not keep the looks (`kKeepsLooks` false) only
// reads `shown`, and only paints rows: it prices painting without shifts with no copy of the
// rows. It needs none, as painting a row reads only the cells it has not reached yet, and those
// it has passed show what they should.
template <typename Sink, bool kKeepsLooks = true>
class Painter {
  using ShownLooks = std::conditional_t<kKeepsLooks, Looks, const Looks>;

 public:
  // `start`: the pen, cursor and modes the terminal has.
  template <typename Start>
  Painter(const Frame& frame, ShownLooks& shown, const Start& start, Sink& sink)
      : frame_(&frame),
        shown_(&shown),
        pen_(start.pen),
        pen_key_(drawn_key(start.pen)),
        cursor_(start.cursor),
        sink_(&sink),
        insert_mode_(start.modes.insert),
        region_top_(start.modes.region_top),
        region_bottom_(start.modes.region_bottom),
        margin_mode_(start.modes.margin_mode),
        margin_left_(start.modes.margin_left),
        margin_right_(start.modes.margin_right) {}

  [[nodiscard]] Style pen() const { return pen_; }
  // Whether the pen draws `look` as it stands.
  [[nodiscard]] bool draws(Look look) const { return style_key(look) == pen_key_; }
  [[nodiscard]] CursorPlace cursor() const { return cursor_; }
  [[nodiscard]] bool insert_mode() const { return insert_mode_; }
  [[nodiscard]] int region_top() const { return region_top_; }
  [[nodiscard]] int region_bottom() const { return region_bottom_; }
  [[nodiscard]] bool margin_mode() const { return margin_mode_; }
  [[nodiscard]] int margin_left() const { return margin_left_; }
  [[nodiscard]] int margin_right() const { return margin_right_; }
  // The modes as the painter has left them, for the next frame.
  [[nodiscard]] PresenterModes modes() const {
    return PresenterModes{insert_mode_, region_top_,  region_bottom_,
                          margin_mode_, margin_left_, margin_right_};
  }
  // Whether left and right margins narrower than the whole width are set.
  [[nodiscard]] bool narrowed() const { return margin_right_ >= 0; }
  // Whether columns `first` to `last` lie inside the margins (always so without them).
  [[nodiscard]] bool inside_margins(int first, int last) const {
    return !narrowed() || (first >= margin_left_ && last <= margin_right_);
  }

  // Draws every cell of the row within `span` that the terminal does not show as it should,
  // left to right.
  void paint_row(int row, Span span) {
    const Look* target = &(*frame_->target)[slot(row, 0)];
    auto* shown = &(*shown_)[slot(row, 0)];
    // After shifts most rows show what they should already: one compare finds that.
    if (span.empty() || std::memcmp(target + span.first, shown + span.first,
                                    slot(span.last - span.first + 1) * sizeof(Look)) == 0) {
      return;
    }
    painting_row_ = row;
    painting_first_ = span.first;
    // Cells are written over, not pushed along. A count past what it may reach stops there.
    set_insert_mode(false);
    for (int column = span.first; column <= span.last && !sink_->beaten();) {
      const Look look = target[column];
      if (shown[column] == look) {
        ++column;
        continue;
      }
      // Most cells drawn are a glyph in the pen's style, unlike the next: written alone, and
      // the cells after it that are drawn so too, one after another from where it leaves the
      // cursor.
      if (single_glyph(target, column, look)) {
        if (cursor_.row != row || cursor_.column != column) reach(row, column, pen_, true);
        Look next = look;
        do {
          write_glyph(next);
          if constexpr (kKeepsLooks) shown[column] = next;
          advance(++column);
        } while (column <= span.last && (next = target[column]) != shown[column] &&
                 single_glyph(target, column, next));
        continue;
      }
      // The run of cells from here that look the same, up to its last one not shown yet.
      int run_end = column;
      int same_end = column;
      while (same_end + 1 < kColumns && target[same_end + 1] == look) {
        ++same_end;
        if (shown[same_end] != look) run_end = same_end;
      }
      const int count = run_end - column + 1;
      const Style style = look_style(look);
      const Style pen = pen_for(style);
      if (erasable(look)) {
        const std::size_t write_cost = sgr_size(pen_, pen) + write_size(look, column, count);
        // Erasing to the end of the line reaches past the picture on a wider terminal, which is
        // harmless only where the blank is in the terminal's own default background.
        const bool to_end =
            same_end == kColumns - 1 && (style.bg == kDefaultColour || frame_->exact_width);
        const std::size_t erase_size =
            to_end ? kEraseToEnd.size() : static_cast<std::size_t>(csi_count_size(count));
        const std::size_t penalty = column + count >= kColumns ? 0 : kEraseMovePenalty;
        if (sgr_size(pen_, style) + erase_size + penalty < write_cost) {
          reach(row, column, style, false);
          set_pen(style);
          const int end = to_end ? kColumns : column + count;
          if (to_end) {
            sink_->control(kEraseToEnd);
          } else {
            sink_->count(count, 'X');
          }
          if constexpr (kKeepsLooks) std::fill(shown + column, shown + end, look);
          column = end;
          continue;
        }
      }
      reach(row, column, pen, true);
      set_pen(pen);
      write_run(look, column, count);
      if constexpr (kKeepsLooks) std::fill(shown + column, shown + run_end + 1, look);
      advance(run_end + 1);
      column = run_end + 1;
    }
  }

  // DCH: the cells right of `column` move left by `count`, blanks come in at the right end.
  void delete_cells(int row, int column, int count) {
    move_to(row, column);
    sink_->count(count, 'P');
  }
  // ICH: the cells from `column` on move right by `count`, blanks go in at `column`.
  void insert_cells(int row, int column, int count) {
    move_to(row, column);
    sink_->count(count, '@');
  }
  // Autowrap, for a repaint: a row written to its last column runs on into the next, which then
  // needs no move. Never on for the last row, whose last cell would scroll the screen on a
  // terminal that wraps at once rather than at the next character.
  void set_autowrap(bool on) {
    if (on == autowrap_) return;
    sink_->control(on ? controls::kAutowrapOn : controls::kAutowrapOff);
    autowrap_ = on;
    wrapped_to_ = CursorPlace{};
  }

  void set_insert_mode(bool on) {
    if (on == insert_mode_) return;
    sink_->control(on ? kInsertModeOn : kInsertModeOff);
    insert_mode_ = on;
  }
  // In insert mode: writes the cells from `column` on, each pushing the rest of the row right.
  void insert_glyphs(int row, int column, int count) {
    move_to(row, column);
    Look* shown = &(*shown_)[slot(row, 0)];
    for (int c = column; c < column + count; ++c) {
      const Look look = frame_->at(row, c);
      set_pen(pen_for(look_style(look)));
      write_glyph(look);
      shown[c] = look;
    }
    advance(column + count);
  }
  // Moves rows `top` to `bottom` up by `by` (down for a negative `by`), the rows brought in
  // blank: inside a scrolling region round them, by line feeds on its last row or reverse
  // indexes on its first. The region is set only where it is not already (the whole screen is
  // that region where the screen ends with the picture), and stays set. The cursor keeps its
  // column.
  void scroll_lines(int top, int bottom, int by) {
    margins_off();
    set_region(top, bottom);
    const int row = by > 0 ? bottom : top;
    move_to(row, std::max(cursor_.row >= 0 ? cursor_.column : 0, 0));
    for (int i = 0; i < std::abs(by); ++i) sink_->control(by > 0 ? "\n" : "\x1bM");
  }
  // Inserting and deleting cells works only inside the scrolling region (libvterm ignores it
  // elsewhere): for a row outside it, the region is reset to the whole screen first. Inside
  // narrowed margins terminals disagree on how far insert mode pushes a row: they are taken away.
  void reach_region_for_cells(int row) {
    if (region_bottom_ >= 0 && (row < region_top_ || row > region_bottom_)) set_region(0, -1);
    margins_off();
  }
  // DECSTBM; setting it takes the cursor home. A bottom of -1 resets it to the whole screen.
  void set_region(int top, int bottom) {
    if (region_is(modes(), top, bottom, frame_->exact_height)) return;
    if (whole_screen_region(top, bottom, frame_->exact_height)) {
      sink_->control("\x1b[r");
      region_top_ = 0;
      region_bottom_ = -1;
    } else {
      EscapeBuffer bytes;
      add_margins(bytes, top, bottom, 'r');
      sink_->control(bytes.view());
      region_top_ = top;
      region_bottom_ = bottom;
    }
    cursor_ = CursorPlace{0, 0};
    wrapped_to_ = CursorPlace{};
  }

  // Scrolls the rectangle up (down for a negative `by`) inside the scrolling region and the
  // margins set round it, which stay set: the next frame's rectangle moved inside them needs no
  // setting. One row is scrolled by a line feed on the region's last row or a reverse index on
  // its first, at the rectangle's left edge, where the row brought in is then drawn; more by SU
  // or SD, which scroll wherever the cursor is.
  void scroll_block(int top, int bottom, int left, int right, int by) {
    set_region(top, bottom);
    set_margins(left, right);
    const int n = std::abs(by);
    if (n == 1) {
      move_to(by > 0 ? bottom : top, left);
      sink_->control(by > 0 ? "\n" : "\x1bM");
    } else {
      sink_->count(n, by > 0 ? 'S' : 'T');
    }
  }

  // DECSLRM, with margin mode turned on first (the margins are ignored without it): columns
  // `left` to `right`; a right of -1 (or the whole width where the terminal ends there) takes
  // them away. Setting them takes the cursor home.
  void set_margins(int left, int right) {
    if (right < 0 || (left == 0 && right == kColumns - 1 && frame_->exact_width)) {
      margins_off();
      return;
    }
    if (left == margin_left_ && right == margin_right_) return;
    if (!margin_mode_) sink_->control(kMarginModeOn);
    margin_mode_ = true;
    EscapeBuffer bytes;
    add_margins(bytes, left, right, 's');
    sink_->control(bytes.view());
    margin_left_ = left;
    margin_right_ = right;
    cursor_ = CursorPlace{0, 0};
    wrapped_to_ = CursorPlace{};
  }
  // The margins back to the whole width, by turning margin mode off, which leaves the cursor
  // where it is.
  void margins_off() {
    if (!margin_mode_) return;
    sink_->control(kMarginModeOff);
    margin_mode_ = false;
    margin_left_ = 0;
    margin_right_ = -1;
  }

  // DECDC and DECIC: in every row of the scrolling region, the columns from `column` to the
  // right margin move left by `count` (blanks coming in at the margin), or right by `count`
  // (blanks going in at `column`, the cells pushed past the margin lost). Made at (row, column),
  // which must lie inside the region and the margins; the cursor stays.
  void delete_columns(int row, int column, int count) { edit_columns(row, column, count, '~'); }
  void insert_columns(int row, int column, int count) { edit_columns(row, column, count, '}'); }

  // Takes the cursor to (row, column) to leave it there: a move, or writing again the few cells
  // just left of it that show what they should in the pen as it stands, where that is shorter
  // (a space typed onto a blank cell costs the space, not a move).
  void place_cursor(int row, int column) { reach(row, column, pen_, true); }

  void set_pen(Style pen) {
    if (pen == pen_) return;
    sink_->pen(pen_, pen);
    pen_ = pen;
    pen_key_ = drawn_key(pen);
  }

  // What move_to(row, column) would send.
  [[nodiscard]] int move_size_to(int row, int column) const {
    return move_size(move_from(row, column), row, column);
  }

  void move_to(int row, int column) {
    if (cursor_.row == row && cursor_.column == column) return;
    sink_->move(move_from(row, column), row, column);
    cursor_ = CursorPlace{row, column};
    wrapped_to_ = CursorPlace{};
  }

  // Sends any control the painter left on that the presenter does not keep (autowrap). Insert
  // mode stays as it is: the presenter records it, and the next frame's insertions need no
  // switch.
  void finish() { set_autowrap(false); }

 private:
  // DECSTBM ('r') or DECSLRM ('s') for the rows or columns `first` to `last`.
  static void add_margins(EscapeBuffer& bytes, int first, int last, char final_byte) {
    bytes.add("\x1b[");
    bytes.add_number(first + 1);
    bytes.add(';');
    bytes.add_number(last + 1);
    bytes.add(final_byte);
  }

  void edit_columns(int row, int column, int count, char final_byte) {
    move_to(row, column);
    EscapeBuffer bytes;
    bytes.add("\x1b[");
    if (count != 1) bytes.add_number(count);
    bytes.add('\'');
    bytes.add(final_byte);
    sink_->control(bytes.view());
  }

  // Where a move to (row, column) may start from: the cursor, unless a relative move from it
  // would stop at a margin of the scrolling region (or scroll it) on the way; then nowhere
  // known, so that the move is absolute. Inside narrowed margins terminals disagree on where
  // relative moves stop and where a carriage return goes (the left margin or the first column):
  // a column is then reached relatively only from inside the margins to inside them, else by an
  // absolute column (or an absolute place, for the first column).
  [[nodiscard]] CursorPlace move_from(int row, int column) const {
    if (cursor_.row < 0) return cursor_;
    if (region_bottom_ >= 0) {
      const bool down_past = cursor_.row <= region_bottom_ && row > region_bottom_;
      const bool up_past = cursor_.row >= region_top_ && row < region_top_;
      if (down_past || up_past) return CursorPlace{};
    }
    if (!narrowed() || cursor_.column < 0) {
      return !narrowed() || column != 0 || margin_left_ == 0 ? cursor_ : CursorPlace{};
    }
    if (inside_margins(column, column) && inside_margins(cursor_.column, cursor_.column)) {
      return cursor_;
    }
    return column == 0 && margin_left_ > 0 ? CursorPlace{} : CursorPlace{cursor_.row, -1};
  }

  // Whether the cell of `target` at `column`, showing `look`, is a glyph the pen draws as it
  // stands, unlike the next cell.
  [[nodiscard]] bool single_glyph(const Look* target, int column, Look look) const {
    return style_key(look) == pen_key_ && look_glyph(look) != kBlank &&
           (column + 1 == kColumns || target[column + 1] != look);
  }

  // The style a cleared or erased cell takes: xterm and libvterm give it the pen's colours, and
  // libvterm its attributes too, so erasing is used only with a pen without attributes. A
  // terminal that erases in its default colours instead agrees only for the default pen.
  // Terminals disagree on whether an erase stops at narrowed margins: none is made inside them.
  [[nodiscard]] bool erasable(Look look) const {
    if (look_glyph(look) != kBlank || narrowed()) return false;
    const Style style = look_style(look);
    if (style.flags != 0) return false;
    return frame_->features->background_erase || style == Style{};
  }

  // The pens that draw `style`: itself, and for two explicit colours also the reverse of the
  // swapped pair (ANSI backgrounds are only the eight dark colours, so there the swap needs a
  // dark foreground); of them the one cheapest to change to.
  [[nodiscard]] Style pen_for(Style style) const {
    if (pen_key_ == pack(style)) return pen_;
    if (style.fg == kDefaultColour || style.bg == kDefaultColour) return style;
    if (frame_->features->colour == ColourDepth::kAnsi16 && style.fg >= 8) return style;
    const Style swapped{style.bg, style.fg, static_cast<std::uint8_t>(style.flags | kReverse)};
    return sgr_size(pen_, swapped) < sgr_size(pen_, style) ? swapped : style;
  }

  [[nodiscard]] std::size_t sgr_size(Style from, Style to) const {
    return terminal::sgr_size(sink_->depth(), from, to);
  }

  // Writing `count` cells alike from `column`: the glyphs, or one and a repeat of it. With
  // autowrap on, libvterm takes a repeat that ends on the second-last column as having reached
  // the last, so the next glyph would go to the next row: such a run is written out.
  [[nodiscard]] std::size_t write_size(Look look, int column, int count) const {
    const std::size_t one = frame_->glyph_size(look);
    const std::size_t plain = one * static_cast<std::size_t>(count);
    if (!frame_->features->repeat_character || count < 2 || insert_mode_) return plain;
    if (autowrap_ && column + count == kColumns - 1) return plain;
    return std::min(plain, one + static_cast<std::size_t>(csi_count_size(count - 1)));
  }

  void write_glyph(Look look) {
    const Glyph& g = (*frame_->glyphs)[look_glyph(look)];
    sink_->glyph(g);
  }

  void write_run(Look look, int column, int count) {
    const std::size_t plain = frame_->glyph_size(look) * static_cast<std::size_t>(count);
    if (write_size(look, column, count) < plain) {
      // REP repeats the graphic character just written, in the current pen.
      write_glyph(look);
      sink_->count(count - 1, 'b');
      return;
    }
    for (int i = 0; i < count; ++i) write_glyph(look);
  }

  // The cursor after writing up to `next`: past the last column it stays in its row, at a column
  // terminals disagree on. With autowrap the next glyph goes to the start of the next row, but
  // where the cursor is until then terminals disagree on too: only a glyph may follow there.
  // Inside narrowed margins, after writing at the right margin, terminals disagree on the
  // column too (the margin, or past it).
  void advance(int next) {
    const bool past_margin =
        narrowed() && next > margin_right_ && inside_margins(cursor_.column, cursor_.column);
    if (next < kColumns && !past_margin) {
      cursor_.column = next;
    } else if (autowrap_ && !past_margin && cursor_.row + 1 < kRows) {
      wrapped_to_ = CursorPlace{cursor_.row + 1, 0};
      cursor_ = CursorPlace{};
    } else {
      cursor_.column = -1;
    }
  }

  // Takes the cursor to (row, column) for drawing in `pen`. Writing through a few cells just left
  // of it can be shorter than moving there straight: cells that show what they should, drawn by
  // the current pen, then by `pen` (which is changed to on the way).
  void reach(int row, int column, Style pen, bool for_glyph) {
    if (cursor_.row == row && cursor_.column == column) return;
    // After a row ran on with autowrap, glyphs written from the start of the next row need no
    // move: writing through to `column` from there may be the cheapest way.
    const bool wrapped = for_glyph && wrapped_to_.row == row;
    const RowMoves moves(move_from(row, column), row);
    const auto move_size_to = [&](int from) {
      return wrapped && from == 0 ? std::size_t{0} : static_cast<std::size_t>(moves.to(from));
    };
    std::size_t best = move_size_to(column);
    int best_from = column;
    int best_split = column;
    // Writing through cells is left out inside narrowed margins, where the moves to the first
    // of them may be priced otherwise.
    if (!insert_mode_ && !narrowed()) {
      const Look* target = &(*frame_->target)[slot(row, 0)];
      const Look* shown = &(*shown_)[slot(row, 0)];
      // Kept or not, the looks of the cells painting has passed in its row are what is wanted.
      const int passed_from = !kKeepsLooks && row == painting_row_ ? painting_first_ : kColumns;
      const std::uint32_t current_key = pen_key_;
      const std::uint32_t pen_key = drawn_key(pen);
      bool in_split = true;
      int split = column;
      std::size_t through = 0;
      for (int from = column - 1; from >= std::max(0, column - kMaxWriteThrough); --from) {
        const Look look = target[from];
        if (from < passed_from && shown[from] != look) break;
        if (in_split && style_key(look) == pen_key) {
          split = from;
        } else {
          in_split = false;
          if (style_key(look) != current_key) break;
        }
        through += frame_->glyph_size(look);
        if (through >= best) break;
        const std::size_t move = move_size_to(from);
        if (through + move < best) {
          best = through + move;
          best_from = from;
          best_split = std::max(from, split);
        }
      }
    }
    if (wrapped && best_from == 0) {
      cursor_ = wrapped_to_;
      wrapped_to_ = CursorPlace{};
    } else {
      move_to(row, best_from);
    }
    for (int c = best_from; c < column; ++c) {
      if (c == best_split) set_pen(pen);
      write_glyph(frame_->at(row, c));
    }
    cursor_ = CursorPlace{row, column};
  }

  const Frame* frame_;
  ShownLooks* shown_;
  Style pen_;
  std::uint32_t pen_key_;  // the style pen_ draws
  CursorPlace cursor_;
  Sink* sink_;
  bool insert_mode_ = false;
  int region_top_ = 0;
  int region_bottom_ = -1;  // -1: the whole screen
  bool margin_mode_ = false;
  int margin_left_ = 0;
  int margin_right_ = -1;  // -1: the whole width
  bool autowrap_ = false;
  CursorPlace wrapped_to_;  // where the next glyph goes after a row ran on with autowrap; or none
  // The row being painted and its first cell painting started from.
  int painting_row_ = -1;
  int painting_first_ = kColumns;
};

}  // namespace wendril::terminal::drawing
