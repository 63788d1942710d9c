#include "wendril/terminal/presenter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cursor_moves.h"
#include "escape.h"
#include "look.h"
#include "palette.h"
#include "wendril/terminal/cp437.h"

namespace wendril::terminal {
namespace {

constexpr int row_of(int cell) { return cell / kColumns; }
constexpr int column_of(int cell) { return cell % kColumns; }
constexpr std::size_t slot(int cell) { return static_cast<std::size_t>(cell); }

constexpr std::string_view kClearScreen = "\x1b[m\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";
constexpr std::string_view kEraseToEnd = "\x1b[K";

// DECSCUSR values: steady block and steady underline.
constexpr int kBlockCursor = 2;
constexpr int kUnderlineCursor = 4;

// Scan lines of a character cell: the colour adapter's 8 x 8 cell, the monochrome 9 x 14.
constexpr int kColourCellLines = 8;
constexpr int kMonoCellLines = 14;
constexpr std::uint8_t kScanLineMask = 0x1F;

// Writing through unchanged cells beats a cursor move (three to five bytes) only for short gaps.
constexpr int kMaxWriteThrough = 8;
static_assert(kMaxWriteThrough == kMaxLeadIn, "the floor of an approach assumes this lead-in");
// An erase leaves the cursor where it began, so the next move usually costs a little more than
// after writing the blanks out.
constexpr std::size_t kEraseMovePenalty = 3;
// Plans whose cost grows with the square of the pieces run only below these sizes.
constexpr std::size_t kMaxGroupsToPermute = 4;
constexpr std::size_t kMaxNearestSegments = 160;

// CSI n <final>, with a count of 1 left out: its size.
constexpr std::size_t count_size(int count) {
  return 3 + (count == 1 ? 0 : count >= 100 ? 3 : count >= 10 ? 2 : 1);
}

void add_count(EscapeBuffer& out, int count, char final_byte) {
  out.add("\x1b[");
  if (count != 1) out.add_number(count);
  out.add(final_byte);
}

// The UTF-8 glyphs of code page 437, copied once into plain storage: every cell drawn looks one up.
struct Glyph {
  std::array<char, 4> bytes;
  std::uint8_t size;
};
using Glyphs = std::array<Glyph, 256>;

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

// A style as a look holds it: packed and canonical, so that "does this pen draw that cell?" is
// one compare.
constexpr std::uint32_t style_key(Look look) { return look >> 8U; }
constexpr std::uint32_t drawn_key(Style pen) { return pack(canonical(pen)); }

// The style a cleared or erased cell takes: xterm and libvterm give it the pen's colours, and
// libvterm its attributes too, so erasing is used only with a pen without attributes.
bool erasable(Look look) { return look_glyph(look) == kBlank && look_style(look).flags == 0; }

// A set of cells, one bit each.
class CellSet {
 public:
  [[nodiscard]] bool has(int cell) const { return (words_[word(cell)] >> bit(cell) & 1U) != 0; }
  void add(int cell) { words_[word(cell)] |= std::uint64_t{1} << bit(cell); }
  // Whether every cell from `first` up to `end` is in the set.
  [[nodiscard]] bool has_all(int first, int end) const {
    if (first < end && word(first) == word(end - 1)) {
      const std::uint64_t mask = bits(first, end - first);
      return (words_[word(first)] & mask) == mask;
    }
    while (first < end) {
      const int count = in_word(first, end);
      const std::uint64_t mask = bits(first, count);
      if ((words_[word(first)] & mask) != mask) return false;
      first += count;
    }
    return true;
  }
  void remove(int first, int end) {
    if (first < end && word(first) == word(end - 1)) {
      words_[word(first)] &= ~bits(first, end - first);
      return;
    }
    while (first < end) {
      const int count = in_word(first, end);
      words_[word(first)] &= ~bits(first, count);
      first += count;
    }
  }

 private:
  static constexpr int kBits = 64;
  static constexpr std::size_t word(int cell) { return static_cast<std::size_t>(cell) / kBits; }
  static constexpr unsigned bit(int cell) { return static_cast<unsigned>(cell) % kBits; }
  // How many cells from `first` up to `end` fall in the word of `first`.
  static constexpr int in_word(int first, int end) {
    return std::min(end - first, kBits - static_cast<int>(bit(first)));
  }
  // `count` bits from the bit of `first` on.
  static constexpr std::uint64_t bits(int first, int count) {
    const std::uint64_t ones =
        count == kBits ? ~std::uint64_t{0} : (std::uint64_t{1} << static_cast<unsigned>(count)) - 1;
    return ones << bit(first);
  }
  std::array<std::uint64_t, (kCells + kBits - 1) / kBits> words_{};
};

// The pens chosen for a style between two others, remembered for one frame: its plans make the
// same few choices over and over.
class PenChoices {
 public:
  PenChoices() { keys_.fill(kEmpty); }

  [[nodiscard]] static std::uint64_t key(Style pen, Style style, const Style* next) {
    const std::uint64_t after = next != nullptr ? pack(*next) | std::uint64_t{1} << 14U : 0;
    return pack(pen) | std::uint64_t{pack(style)} << 14U | after << 28U;
  }
  [[nodiscard]] bool find(std::uint64_t key, Style& pen) const {
    const std::size_t s = slot_of(key);
    if (keys_[s] != key) return false;
    pen = unpack(pens_[s]);
    return true;
  }
  void keep(std::uint64_t key, Style pen) {
    const std::size_t s = slot_of(key);
    keys_[s] = key;
    pens_[s] = static_cast<std::uint16_t>(pack(pen));
  }

 private:
  static constexpr unsigned kSlotBits = 7;
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no choice packs to this
  static std::size_t slot_of(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64U - kSlotBits));
  }
  std::array<std::uint64_t, std::size_t{1} << kSlotBits> keys_;
  std::array<std::uint16_t, std::size_t{1} << kSlotBits> pens_;
};

// How a cell is best reached, remembered for one frame: the plans go from the same places to the
// same cells, and how that is done depends only on where the cursor is and on which styles the
// pen before and the pen after draw.
class Approaches {
 public:
  struct Approach {
    int from_column;   // where the cursor moves before writing through to the cell
    int split_column;  // from here on the cells written through take the cell's pen
    std::size_t size;  // the move and the cells written through
    std::size_t move;  // the move alone
  };

  Approaches() { keys_.fill(kEmpty); }

  // `cursor` is on the screen or unknown (row or column -1).
  [[nodiscard]] static std::uint64_t key(CursorPlace cursor, int cell, std::uint32_t current_key,
                                         std::uint32_t pen_key) {
    const auto place =
        static_cast<std::uint64_t>((cursor.row + 1) * (kColumns + 1) + cursor.column + 1);
    return place | static_cast<std::uint64_t>(cell) << 12U |
           static_cast<std::uint64_t>(current_key) << 23U |
           static_cast<std::uint64_t>(pen_key) << 37U;
  }
  [[nodiscard]] bool find(std::uint64_t key, Approach& approach) const {
    const std::size_t s = slot_of(key);
    if (keys_[s] != key) return false;
    approach = approaches_[s];
    return true;
  }
  void keep(std::uint64_t key, const Approach& approach) {
    const std::size_t s = slot_of(key);
    keys_[s] = key;
    approaches_[s] = approach;
  }

 private:
  static constexpr unsigned kSlotBits = 8;
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no place and cell packs to this
  static std::size_t slot_of(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64U - kSlotBits));
  }
  std::array<std::uint64_t, std::size_t{1} << kSlotBits> keys_;
  std::array<Approach, std::size_t{1} << kSlotBits> approaches_;
};

// What every plan of one frame shares: what the terminal must show, and which cells it does not
// show yet.
struct Frame {
  const std::array<Look, kCells>* target;
  const Glyphs* glyphs;
  const TerminalFeatures* features;
  CellSet pending;
  PenChoices* pen_choices;
  Approaches* approaches;

  [[nodiscard]] Look at(int cell) const { return (*target)[slot(cell)]; }
  [[nodiscard]] std::size_t glyph_size(std::uint8_t glyph) const { return (*glyphs)[glyph].size; }
  [[nodiscard]] std::size_t sgr_size(Style from, Style to) const {
    return terminal::sgr_size(features->colour, from, to);
  }
};

// The pens that draw `style`: itself, and for two explicit colours also the reverse of the
// swapped pair. ANSI backgrounds are only the eight dark colours, so the swap needs a dark
// foreground there.
int pens_for(const Frame& frame, Style style, std::array<Style, 2>& pens) {
  pens[0] = style;
  if (style.fg == kDefaultColour || style.bg == kDefaultColour) return 1;
  if (frame.features->colour == ColourDepth::kAnsi16 && style.fg >= 8) return 1;
  pens[1] = Style{style.bg, style.fg, static_cast<std::uint8_t>(style.flags | kReverse)};
  return 2;
}

// The pen to draw `style` in when `current` does not: of the pens that draw it, the one cheapest
// to change to and then on to `next_style`, if known.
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

using Approach = Approaches::Approach;

// How to take the cursor from `cursor` to `cell` (on `row` at `column`), for drawing it in a pen
// of the style `pen_key` while the current pen draws `current_key`. Writing through a few cells
// to the left of it can be shorter than moving there straight: the cells just left of `cell`
// that its pen draws, and left of those the ones that the current pen draws, up to
// kMaxWriteThrough of them. They are looked at only as far as writing them through could still
// beat the best move found.
Approach work_out_reach(const Frame& frame, CursorPlace cursor, std::uint32_t current_key, int cell,
                        int row, int column, std::uint32_t pen_key, std::uint64_t key);

inline Approach plan_reach(const Frame& frame, CursorPlace cursor, std::uint32_t current_key,
                           int cell, int row, int column, std::uint32_t pen_key) {
  if (cursor.row == row && cursor.column == column) return Approach{column, column, 0, 0};
  // The presenter's cursor is always on the screen or unknown, which the key packs.
  const std::uint64_t key = Approaches::key(cursor, cell, current_key, pen_key);
  Approach best{};
  if (frame.approaches->find(key, best)) return best;
  return work_out_reach(frame, cursor, current_key, cell, row, column, pen_key, key);
}

// plan_reach for an approach not priced yet in this frame.
Approach work_out_reach(const Frame& frame, CursorPlace cursor, std::uint32_t current_key, int cell,
                        int row, int column, std::uint32_t pen_key, std::uint64_t key) {
  Approach best{};
  const RowMoves moves(cursor, row);
  const auto move = static_cast<std::size_t>(moves.to(column));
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
  for (int from = column - 1; from >= reach_limit; --from) {
    const Look look = frame.at(row_start + from);
    if (in_split && style_key(look) == pen_key) {
      split = from;
    } else {
      in_split = false;
      if (style_key(look) != current_key) break;
    }
    through += frame.glyph_size(look_glyph(look));
    if (through >= best.size) break;
    const auto from_move = static_cast<std::size_t>(moves.to(from));
    if (through + from_move < best.size) {
      best = Approach{from, std::max(from, split), through + from_move, from_move};
    }
  }
  frame.approaches->keep(key, best);
  return best;
}

// Writes the glyphs of the cells from `first` to `last`, in one append.
void append_glyphs(std::string& out, const Frame& frame, int first, int last) {
  std::array<char, kColumns * 4> bytes;
  std::size_t size = 0;
  for (int cell = first; cell <= last; ++cell) {
    const Glyph& g = (*frame.glyphs)[look_glyph(frame.at(cell))];
    std::memcpy(bytes.data() + size, g.bytes.data(), g.bytes.size());
    size += g.size;
  }
  out.append(bytes.data(), size);
}

// What an attribute change to `pen` writes.
void append_pen(std::string& out, const Frame& frame, Style from, Style pen) {
  EscapeBuffer sgr;
  append_sgr(sgr, frame.features->colour, from, true, pen);
  sgr.append_to(out);
}

// A run of cells to draw on one row, all in one style.
struct Segment {
  int first;  // cell index
  int last;   // cell index, inclusive
  int row;
  std::size_t group;
  // No cell is followed by a pending cell like it, with only cells like it between: no run of
  // equal cells is drawn, each cell is drawn alone, and once the pen draws the segment, by writing
  // its glyph (a lone blank costs less written than erased).
  bool plain;
  // The cell before the first looks different, so no run of equal cells from the left reaches
  // into the segment.
  bool clean_start;
  // Drawing the segment ends with writing its last cell: it is not a lone blank that might be
  // erased instead.
  bool written_end;
  // The glyph bytes that drawing the segment cannot do without: every cell's, but for blanks that
  // could be erased and, where the terminal repeats characters, cells like the one before them.
  std::size_t floor_bytes;
};

// The pending cells of a frame, cut into segments and grouped by style. Sized for the worst frame
// (every cell its own segment and style), left uninitialised past the counts.
struct Work {
  std::size_t segment_count = 0;
  std::array<Segment, kCells> segments;
  // Per segment, the first segment after it in another style (segment_count: none).
  std::array<std::size_t, kCells> next_other;
  std::size_t group_count = 0;
  std::array<std::uint32_t, kCells> groups;  // each group's style, packed
  // Per group, its segments row-major: by_group[group_begin[g]] up to group_begin[g + 1].
  std::array<std::size_t, kCells + 1> group_begin;
  std::array<std::size_t, kCells> by_group;
  // Per pending cell, the glyph bytes of its segment's cells up to it, itself included.
  std::array<std::size_t, kCells> glyph_bytes;

  [[nodiscard]] Style group_style(std::size_t group) const { return unpack(groups[group]); }
  [[nodiscard]] std::span<const std::size_t> group_segments(std::size_t group) const {
    return {by_group.data() + group_begin[group], group_begin[group + 1] - group_begin[group]};
  }
};

// Draws a frame to `out` in the order of drawing chosen for it, from the terminal's state
// before it: the cells of each segment, the moves and the attribute changes between them.
class Painter {
 public:
  // Drawing is never given up, unlike an Estimate's pricing.
  [[nodiscard]] static constexpr bool beaten() { return false; }
  Painter(const Frame& frame, const Work& work, Style pen, CursorPlace cursor, std::string& out)
      : frame_(&frame),
        work_(&work),
        todo_(frame.pending),
        pen_(pen),
        pen_key_(drawn_key(pen)),
        cursor_(cursor),
        out_(&out) {}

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

  // What changing the pen to draw `style` costs from here, as approach_size counts it.
  [[nodiscard]] std::size_t pen_change_size(Style style) const {
    return pack(style) == pen_key_ ? 0 : sgr_size(pen_, new_pen(style, nullptr));
  }

  [[nodiscard]] std::size_t move_size(int row, int column) const {
    return static_cast<std::size_t>(terminal::move_size(cursor_, row, column));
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
    return terminal::new_pen(*frame_, pen_, style, next_style);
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
    const Approach approach = plan_reach(cell, row, column, key);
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

  [[nodiscard]] Approach plan_reach(int cell, int row, int column, std::uint32_t pen_key) const {
    return terminal::plan_reach(*frame_, cursor_, pen_key_, cell, row, column, pen_key);
  }

  [[nodiscard]] Look target(int cell) const { return (*frame_->target)[slot(cell)]; }

  const Frame* frame_;
  const Work* work_;
  CellSet todo_;
  Style pen_;
  std::uint32_t pen_key_;  // the style pen_ draws
  CursorPlace cursor_;
  std::string* out_;
};

// Prices an order of drawing without drawing it, a segment at a time: the pen change and the
// approach that drawing its first cell takes from where the last segment left the cursor, and
// its cells. A segment's cells cost the same in every order, so only the changes and the moves
// tell orders apart, and those are priced as Painter chooses them. Painter may still do a
// little better: a write-through that draws cells of a segment not drawn yet leaves less to
// draw later, which an estimate does not count.
class Estimate {
 public:
  Estimate(const Frame& frame, const Work& work, Style pen, CursorPlace cursor)
      : frame_(&frame), work_(&work), pen_(pen), pen_key_(drawn_key(pen)), cursor_(cursor) {}

  // The trial is beaten once it has cost more than `size`, or as much when an equal size does
  // not win.
  void limit(std::size_t size, bool wins_ties) {
    limit_ = size;
    wins_ties_ = wins_ties;
  }
  [[nodiscard]] bool beaten() const { return size_ > limit_ || (size_ == limit_ && !wins_ties_); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] CursorPlace cursor() const { return cursor_; }

  void draw_segment(const Segment& s, const Style* next_style) {
    if (drawn_.has(static_cast<int>(index_of(s)))) return;
    const std::uint32_t key = work_->groups[s.group];
    const Style pen = key == pen_key_ ? pen_ : new_pen(*frame_, pen_, unpack(key), next_style);
    take(s, pen, reach_size(s));
  }

  // The pen a segment of `style` is drawn in from here, where nothing follows it that is known.
  [[nodiscard]] Style pen_for(Style style) const {
    return pack(style) == pen_key_ ? pen_ : new_pen(*frame_, pen_, style, nullptr);
  }
  [[nodiscard]] std::size_t sgr_size(Style to) const { return frame_->sgr_size(pen_, to); }
  // What taking the cursor to the first cell of `s` costs.
  [[nodiscard]] std::size_t reach_size(const Segment& s) const {
    return plan_reach(*frame_, cursor_, pen_key_, s.first, s.row, s.first - s.row * kColumns,
                      work_->groups[s.group])
        .size;
  }

  // Counts `s` drawn in `pen` (unless its first cell, a blank, is erased in its plain style),
  // reached at `reach` bytes.
  void take(const Segment& s, Style pen, std::size_t reach) {
    const int row_start = s.row * kColumns;
    const int column = s.first - row_start;
    const std::uint32_t key = work_->groups[s.group];
    if (key != pen_key_ && erasable(frame_->at(s.first))) {
      const std::size_t write_cost = frame_->sgr_size(pen_, pen) + frame_->glyph_size(kBlank);
      const std::size_t penalty = column + 1 >= kColumns ? 0 : kEraseMovePenalty;
      if (frame_->sgr_size(pen_, unpack(key)) + count_size(1) + penalty < write_cost)
        pen = unpack(key);
    }
    size_ += reach;
    if (pen != pen_) {
      size_ += frame_->sgr_size(pen_, pen);
      pen_ = pen;
      pen_key_ = key;
    }
    size_ += work_->glyph_bytes[slot(s.last)];
    const int next = s.last - row_start + 1;
    cursor_ = CursorPlace{s.row, next >= kColumns ? -1 : next};
    drawn_.add(static_cast<int>(index_of(s)));
  }

  // What it would cost to start drawing `cell` from here: the move and the attribute change.
  [[nodiscard]] std::size_t approach_size(int cell) const {
    const std::uint32_t key = style_key(frame_->at(cell));
    const Style pen = key == pen_key_ ? pen_ : new_pen(*frame_, pen_, unpack(key), nullptr);
    return plan_reach(*frame_, cursor_, pen_key_, cell, row_of(cell), column_of(cell), key).size +
           frame_->sgr_size(pen_, pen);
  }

  // What changing the pen to draw `style` costs from here, as approach_size counts it.
  [[nodiscard]] std::size_t pen_change_size(Style style) const {
    return pack(style) == pen_key_ ? 0
                                   : frame_->sgr_size(pen_, new_pen(*frame_, pen_, style, nullptr));
  }

  [[nodiscard]] std::size_t move_size(int row, int column) const {
    return static_cast<std::size_t>(terminal::move_size(cursor_, row, column));
  }

  // Counts segments drawn in the current pen, priced elsewhere, that left the cursor at `end`.
  void add_drawn(std::size_t size, CursorPlace end) {
    size_ += size;
    cursor_ = end;
  }

 private:
  [[nodiscard]] std::size_t index_of(const Segment& s) const {
    return static_cast<std::size_t>(&s - work_->segments.data());
  }

  const Frame* frame_;
  const Work* work_;
  Style pen_;
  std::uint32_t pen_key_;  // the style pen_ draws
  CursorPlace cursor_;
  std::size_t limit_ = SIZE_MAX;
  bool wins_ties_ = true;
  std::size_t size_ = 0;
  CellSet drawn_;  // by segment index
};

// `pending` are the cells the terminal does not show as `target`, row-major.
void find_work(const std::array<Look, kCells>& target, const Glyphs& glyphs, bool repeats,
               std::span<const int> pending, const CellSet& pending_set, Work& work) {
  work.segment_count = 0;
  work.group_count = 0;
  std::size_t last_group = 0;
  for (const int cell : pending) {
    const Look look = target[slot(cell)];
    const std::uint32_t style = style_key(look);
    const std::size_t bytes = glyphs[look_glyph(look)].size;
    if (work.segment_count > 0) {
      Segment& last = work.segments[work.segment_count - 1];
      if (last.last + 1 == cell && row_of(last.last) == row_of(cell) &&
          work.groups[last.group] == style) {
        last.last = cell;
        work.glyph_bytes[slot(cell)] = work.glyph_bytes[slot(cell - 1)] + bytes;
        continue;
      }
    }
    // Neighbouring segments are mostly of few styles: the last one found is tried first.
    std::size_t group = last_group;
    if (work.group_count == 0 || work.groups[group] != style) {
      const auto groups_end = work.groups.begin() + static_cast<std::ptrdiff_t>(work.group_count);
      group = static_cast<std::size_t>(std::find(work.groups.begin(), groups_end, style) -
                                       work.groups.begin());
      if (group == work.group_count) work.groups[work.group_count++] = style;
    }
    last_group = group;
    work.segments[work.segment_count++] =
        Segment{cell, cell, row_of(cell), group, false, false, false, 0};
    work.glyph_bytes[slot(cell)] = bytes;
  }
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    Segment& s = work.segments[i];
    s.plain = true;
    s.floor_bytes = 0;
    const int row_start = s.row * kColumns;
    const int row_end = row_start + kColumns;
    for (int cell = s.first; cell <= s.last; ++cell) {
      const Look look = target[slot(cell)];
      const bool like_before = cell > row_start && target[slot(cell - 1)] == look;
      if (cell == s.first) s.clean_start = !like_before;
      for (int next = cell + 1; s.plain && next < row_end && target[slot(next)] == look; ++next) {
        s.plain = !pending_set.has(next);
      }
      if (!erasable(look) && !(repeats && like_before))
        s.floor_bytes += glyphs[look_glyph(look)].size;
    }
    s.written_end = s.last > s.first || !erasable(target[slot(s.first)]);
  }
  if (work.segment_count > 0) {
    work.next_other[work.segment_count - 1] = work.segment_count;
    for (std::size_t i = work.segment_count - 1; i-- > 0;) {
      work.next_other[i] =
          work.segments[i + 1].group != work.segments[i].group ? i + 1 : work.next_other[i + 1];
    }
  }
  // Each group's segments, row-major: counted, then placed.
  std::fill_n(work.group_begin.begin(), work.group_count + 1, std::size_t{0});
  for (std::size_t i = 0; i < work.segment_count; ++i)
    ++work.group_begin[work.segments[i].group + 1];
  std::partial_sum(work.group_begin.begin(),
                   work.group_begin.begin() + static_cast<std::ptrdiff_t>(work.group_count + 1),
                   work.group_begin.begin());
  std::array<std::size_t, kCells> placed;
  std::copy_n(work.group_begin.begin(), work.group_count, placed.begin());
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    work.by_group[placed[work.segments[i].group]++] = i;
  }
}

// Down the screen, each cell's pen chosen to be cheap to leave for the style that follows it.
template <typename AnyPainter>
void draw_row_major(AnyPainter& painter, const Work& work) {
  for (std::size_t i = 0; i < work.segment_count && !painter.beaten(); ++i) {
    const std::size_t next = work.next_other[i];
    if (next < work.segment_count) {
      const Style after = work.group_style(work.segments[next].group);
      painter.draw_segment(work.segments[i], &after);
    } else {
      painter.draw_segment(work.segments[i], nullptr);
    }
  }
}

// The styles' pens: those that can draw each, as far as any pen can.
int drawing_pens(Style style, std::array<Style, 2>& pens) {
  pens[0] = style;
  if (style.fg == kDefaultColour || style.bg == kDefaultColour) return 1;
  pens[1] = Style{style.bg, style.fg, static_cast<std::uint8_t>(style.flags | kReverse)};
  return 2;
}

// The least that changing from any pen that draws `from` to any that draws `to` costs.
std::size_t least_change(ColourDepth depth, Style from, Style to) {
  std::array<Style, 2> from_pens{};
  std::array<Style, 2> to_pens{};
  const int n = drawing_pens(from, from_pens);
  const int m = drawing_pens(to, to_pens);
  std::size_t least = SIZE_MAX;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      least = std::min(least, sgr_size(depth, from_pens[static_cast<std::size_t>(i)],
                                       to_pens[static_cast<std::size_t>(j)]));
    }
  }
  return least;
}

// A floor under what the row-major order costs, without drawing it: the glyphs it cannot do
// without, a change of pen wherever the style changes from one segment to the next, and the
// moves between segments, priced in full where the cursor's place is sure (after a plain
// segment that no run reaches into, the cursor stands just past it) and at a byte otherwise.
std::size_t row_major_floor(const Work& work, Style start_pen, CursorPlace start_cursor,
                            ColourDepth depth) {
  std::size_t floor = 0;
  // The pen changes between groups, for frames of few groups.
  constexpr std::size_t kKnownGroups = 4;
  std::array<std::array<std::size_t, kKnownGroups>, kKnownGroups> changes{};
  for (auto& row : changes) row.fill(SIZE_MAX);
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    const Segment& s = work.segments[i];
    floor += s.floor_bytes;
    const int column = s.first - s.row * kColumns;
    if (i == 0) {
      const Style style = work.group_style(s.group);
      if (drawn_key(start_pen) != work.groups[s.group]) {
        std::array<Style, 2> pens{};
        const int n = drawing_pens(style, pens);
        std::size_t least = SIZE_MAX;
        for (int k = 0; k < n; ++k) {
          least = std::min(least, sgr_size(depth, start_pen, pens[static_cast<std::size_t>(k)]));
        }
        floor += least;
      }
      floor += static_cast<std::size_t>(ApproachFloors(start_cursor).at(s.row, column));
      continue;
    }
    const Segment& before = work.segments[i - 1];
    if (before.group != s.group) {
      if (before.group < kKnownGroups && s.group < kKnownGroups) {
        std::size_t& change = changes[before.group][s.group];
        if (change == SIZE_MAX) {
          change = least_change(depth, work.group_style(before.group), work.group_style(s.group));
        }
        floor += change;
      } else {
        floor += least_change(depth, work.group_style(before.group), work.group_style(s.group));
      }
    }
    if (before.plain && before.clean_start && before.written_end) {
      const int end = before.last - before.row * kColumns + 1;
      const CursorPlace after{before.row, end >= kColumns ? -1 : end};
      floor += static_cast<std::size_t>(ApproachFloors(after).at(s.row, column));
    } else if (s.clean_start && !(before.last + 1 == s.first && before.row == s.row)) {
      floor += 1;
    }
  }
  return floor;
}

// Where drawing a segment leaves the cursor.
CursorPlace after_segment(const Segment& s) {
  const int next = s.last - s.row * kColumns + 1;
  return CursorPlace{s.row, next >= kColumns ? -1 : next};
}

// A group's pass runs down the screen from its first segment, or up it a row at a time (each row
// still left to right) from the first segment of its last row.
struct PassStarts {
  std::size_t top;     // index into the group's segments
  std::size_t bottom;  // likewise
};

PassStarts pass_starts(const Work& work, std::span<const std::size_t> segs) {
  std::size_t bottom = segs.size() - 1;
  while (bottom > 0 && work.segments[segs[bottom - 1]].row == work.segments[segs.back()].row)
    --bottom;
  return PassStarts{0, bottom};
}

// Calls `draw` with each segment of a group's pass in turn, until it returns false.
template <typename Draw>
void for_each_in_pass(const Work& work, std::span<const std::size_t> segs, bool upward, Draw draw) {
  if (!upward) {
    for (const std::size_t i : segs) {
      if (!draw(work.segments[i])) return;
    }
    return;
  }
  std::size_t end = segs.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && work.segments[segs[begin - 1]].row == work.segments[segs[end - 1]].row)
      --begin;
    for (std::size_t i = begin; i < end; ++i) {
      if (!draw(work.segments[segs[i]])) return;
    }
    end = begin;
  }
}

// The style of the group after the k-th of `groups`, if any.
const Style* next_group_style(const Work& work, std::span<const std::size_t> groups, std::size_t k,
                              Style& storage) {
  if (k + 1 >= groups.size()) return nullptr;
  storage = work.group_style(groups[k + 1]);
  return &storage;
}

// One pass per style, in the given order of groups; each pass runs down the screen or up it,
// whichever end is nearer the cursor. Few changes of pen, more cursor moves.
template <typename AnyPainter>
void draw_by_groups(AnyPainter& painter, const Work& work, std::span<const std::size_t> groups) {
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::span<const std::size_t> segs = work.group_segments(groups[k]);
    const PassStarts starts = pass_starts(work, segs);
    const bool upward = painter.approach_size(work.segments[segs[starts.bottom]].first) <
                        painter.approach_size(work.segments[segs[starts.top]].first);
    Style after{};
    const Style* next = next_group_style(work, groups, k, after);
    for_each_in_pass(work, segs, upward, [&](const Segment& s) {
      painter.draw_segment(s, next);
      return true;
    });
  }
}

// Prices the orders of groups as draw_by_groups would draw them with an Estimate. Within a pass
// the pen stays, so what a pass costs after its first segment depends only on the group and the
// direction: that is worked out once, when first needed, and an order of groups adds only the
// way into each pass.
template <std::size_t N>
constexpr std::array<std::size_t, N> filled() {
  std::array<std::size_t, N> unknown{};
  unknown.fill(SIZE_MAX);
  return unknown;
}

class GroupPricing {
 public:
  GroupPricing(const Frame& frame, const Work& work) : frame_(&frame), work_(&work) {
    for (std::size_t i = 0; i < work.segment_count; ++i)
      glyphs_ += work.glyph_bytes[slot(work.segments[i].last)];
  }

  // A floor under price(): every segment's glyphs, the least change of pen into each pass, and
  // the moves into and inside the passes at their floors, in the directions with the lowest.
  std::size_t floor(std::span<const std::size_t> groups, Style start_pen,
                    CursorPlace start_cursor) {
    const ColourDepth depth = frame_->features->colour;
    std::size_t floor = glyphs_;
    // The least moves so far, with the last pass run down and up.
    std::array<std::size_t, 2> moves{};
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const std::size_t group = groups[k];
      if (k == 0) {
        if (drawn_key(start_pen) != work_->groups[group]) {
          std::size_t& change = start_changes_[group];
          if (change == SIZE_MAX)
            change = least_change(depth, canonical(start_pen), work_->group_style(group));
          floor += change;
        }
      } else {
        std::size_t& change = changes_[groups[k - 1]][group];
        if (change == SIZE_MAX) {
          change =
              least_change(depth, work_->group_style(groups[k - 1]), work_->group_style(group));
        }
        floor += change;
      }
      std::array<std::size_t, 2> next{SIZE_MAX, SIZE_MAX};
      for (std::size_t d = 0; d < 2; ++d) {
        const Pass& pass = pass_floor(group, d == 1);
        for (std::size_t before = 0; before < 2; ++before) {
          const CursorPlace from =
              k == 0 ? start_cursor : pass_floor(groups[k - 1], before == 1).end;
          const std::size_t entry =
              static_cast<std::size_t>(ApproachFloors(from).at(pass.start_row, pass.start_column));
          next[d] = std::min(next[d], (k == 0 ? 0 : moves[before]) + entry + pass.inner);
          if (k == 0) break;
        }
      }
      moves = next;
    }
    return floor + std::min(moves[0], moves[1]);
  }

  // Beaten once over `limit`, as Estimate::limit has it.
  std::size_t price(std::span<const std::size_t> groups, Style start_pen, CursorPlace start_cursor,
                    const CursorPlace* final_cursor, std::size_t limit, bool wins_ties) {
    Estimate estimate(*frame_, *work_, start_pen, start_cursor);
    estimate.limit(limit, wins_ties);
    for (std::size_t k = 0; k < groups.size() && !estimate.beaten(); ++k) {
      const std::span<const std::size_t> segs = work_->group_segments(groups[k]);
      const PassStarts starts = pass_starts(*work_, segs);
      const Segment& top = work_->segments[segs[starts.top]];
      const Segment& bottom = work_->segments[segs[starts.bottom]];
      const bool upward = estimate.approach_size(bottom.first) < estimate.approach_size(top.first);
      Style after{};
      estimate.draw_segment(upward ? bottom : top, next_group_style(*work_, groups, k, after));
      const Rest& rest = rest_of_pass(groups[k], upward);
      estimate.add_drawn(rest.size, rest.end);
    }
    return estimate.size() + (final_cursor != nullptr
                                  ? estimate.move_size(final_cursor->row, final_cursor->column)
                                  : 0);
  }

 private:
  struct Rest {
    bool known = false;
    std::size_t size = 0;  // the moves and glyphs after the pass's first segment
    CursorPlace end;       // where the pass leaves the cursor
  };

  const Rest& rest_of_pass(std::size_t group, bool upward) {
    Rest& rest = rests_[group][upward ? 1 : 0];
    if (rest.known) return rest;
    const std::uint32_t key = work_->groups[group];
    bool first = true;
    for_each_in_pass(*work_, work_->group_segments(group), upward, [&](const Segment& s) {
      if (!first) {
        const int column = s.first - s.row * kColumns;
        rest.size += plan_reach(*frame_, rest.end, key, s.first, s.row, column, key).size +
                     work_->glyph_bytes[slot(s.last)];
      }
      first = false;
      rest.end = after_segment(s);
      return true;
    });
    rest.known = true;
    return rest;
  }

  // A pass at its floor: where it starts and ends, and the moves inside it, each at the floor
  // of its approach.
  struct Pass {
    bool known = false;
    int start_row = 0;
    int start_column = 0;
    CursorPlace end;
    std::size_t inner = 0;
  };

  const Pass& pass_floor(std::size_t group, bool upward) {
    Pass& pass = passes_[group][upward ? 1 : 0];
    if (pass.known) return pass;
    bool first = true;
    for_each_in_pass(*work_, work_->group_segments(group), upward, [&](const Segment& s) {
      const int column = s.first - s.row * kColumns;
      if (first) {
        pass.start_row = s.row;
        pass.start_column = column;
      } else {
        pass.inner += static_cast<std::size_t>(ApproachFloors(pass.end).at(s.row, column));
      }
      first = false;
      pass.end = after_segment(s);
      return true;
    });
    pass.known = true;
    return pass;
  }

  const Frame* frame_;
  const Work* work_;
  std::size_t glyphs_ = 0;
  std::array<std::array<Rest, 2>, kMaxGroupsToPermute> rests_{};
  std::array<std::array<Pass, 2>, kMaxGroupsToPermute> passes_{};
  // The least changes of pen from the start and between groups, worked out when first needed.
  static constexpr std::size_t kUnknown = SIZE_MAX;
  std::array<std::size_t, kMaxGroupsToPermute> start_changes_ = filled<kMaxGroupsToPermute>();
  std::array<std::array<std::size_t, kMaxGroupsToPermute>, kMaxGroupsToPermute> changes_ = [] {
    std::array<std::array<std::size_t, kMaxGroupsToPermute>, kMaxGroupsToPermute> unknown{};
    for (auto& row : unknown) row = filled<kMaxGroupsToPermute>();
    return unknown;
  }();
};

// Always the segment that is cheapest to reach from where the last one ended (the first of
// them where several are), for frames of at most kMaxNearestSegments segments. Most segments
// are ruled out by a floor under their cost, without pricing them in full. The order goes to
// `order`.
void order_nearest_first(Estimate& estimate, const Work& work,
                         std::array<std::size_t, kCells>& order) {
  // The segments left, in order: each one's index, place and group.
  struct Left {
    std::size_t segment;
    std::size_t group;
    int row;
    int column;
    int absolute_floor;  // of an approach from anywhere, which the cursor does not change
  };
  std::array<Left, kMaxNearestSegments> left;
  std::size_t left_count = work.segment_count;
  for (std::size_t i = 0; i < left_count; ++i) {
    const Segment& s = work.segments[i];
    const int column = s.first - s.row * kColumns;
    left[i] = Left{i, s.group, s.row, column, ApproachFloors(CursorPlace{}).at(s.row, column)};
  }
  std::array<std::size_t, kMaxNearestSegments> floors;
  // The pen per group and the change to it, worked out once per choice.
  std::array<Style, kMaxNearestSegments> pen;
  std::array<std::size_t, kMaxNearestSegments> change;
  std::array<std::size_t, kMaxNearestSegments> change_round;
  std::fill_n(change_round.begin(), work.group_count, std::size_t{0});
  for (std::size_t round = 1; left_count > 0; ++round) {
    // The least floor is priced first, so that the rest have a cost to beat.
    std::size_t hint = 0;
    std::size_t hint_floor = SIZE_MAX;
    // Reaching a cell costs no less than a move as if every cell before it could be written
    // through at a byte each: absolute, or relative from where the cursor is.
    const RelativeFloors relative(estimate.cursor());
    for (std::size_t k = 0; k < left_count; ++k) {
      const Left& l = left[k];
      if (change_round[l.group] != round) {
        change_round[l.group] = round;
        pen[l.group] = estimate.pen_for(work.group_style(l.group));
        change[l.group] = estimate.sgr_size(pen[l.group]);
      }
      const std::size_t floor =
          change[l.group] +
          static_cast<std::size_t>(std::min(l.absolute_floor, relative.at(l.row, l.column)));
      floors[k] = floor;
      if (floor < hint_floor) {
        hint_floor = floor;
        hint = k;
      }
    }
    std::size_t best = hint;
    std::size_t best_reach = estimate.reach_size(work.segments[left[hint].segment]);
    std::size_t best_cost = change[left[hint].group] + best_reach;
    for (std::size_t k = 0; k < left_count; ++k) {
      if (k == hint || floors[k] > best_cost || (floors[k] == best_cost && k > best)) continue;
      const std::size_t reach = estimate.reach_size(work.segments[left[k].segment]);
      const std::size_t cost = change[left[k].group] + reach;
      if (cost < best_cost || (cost == best_cost && k < best)) {
        best_cost = cost;
        best_reach = reach;
        best = k;
      }
    }
    const std::size_t chosen = left[best].segment;
    const Style chosen_pen = pen[left[best].group];
    std::copy(left.begin() + static_cast<std::ptrdiff_t>(best + 1),
              left.begin() + static_cast<std::ptrdiff_t>(left_count),
              left.begin() + static_cast<std::ptrdiff_t>(best));
    --left_count;
    order[work.segment_count - left_count - 1] = chosen;
    estimate.take(work.segments[chosen], chosen_pen, best_reach);
  }
}

// The cursor shape a BIOS shape stands for: a block when it covers more than half of the
// cell's scan lines. A start line below the end line wraps round the bottom of the cell.
int cursor_style_for(const Picture& picture) {
  const int lines = picture.mode == kModeMonochrome ? kMonoCellLines : kColourCellLines;
  const int start = picture.cursor_start & kScanLineMask;
  const int end = picture.cursor_end & kScanLineMask;
  const auto covered_between = [lines](int from, int to) {
    return std::max(0, std::min(to, lines - 1) - from + 1);
  };
  const int covered = start <= end ? covered_between(start, end)
                                   : covered_between(start, lines - 1) + covered_between(0, end);
  return covered * 2 > lines ? kBlockCursor : kUnderlineCursor;
}

// The orders of drawing tried. On equal cost the one tried first in this order wins: row-major,
// then the orders of groups as std::next_permutation gives them, then nearest-first.
enum class Plan : std::uint8_t { kRowMajor, kByGroups, kNearestFirst };

struct Choice {
  std::size_t size = SIZE_MAX;  // with the cursor's last move
  std::size_t rank = SIZE_MAX;  // the order of trying, which breaks a tie
  Plan plan = Plan::kRowMajor;
  std::array<std::size_t, kMaxGroupsToPermute> groups{};

  [[nodiscard]] bool beaten_by(std::size_t other_size, std::size_t other_rank) const {
    return other_size < size || (other_size == size && other_rank < rank);
  }
};

constexpr std::size_t kRowMajorRank = 0;
constexpr std::size_t kNearestRank = SIZE_MAX - 1;

// Where a frame's drawing left the terminal's pen and cursor.
struct Painted {
  Style pen;
  CursorPlace cursor;
};

// Prices the orders of drawing a frame and returns the cheapest; a nearest-first order goes to
// `nearest_order`.
Choice choose_plan(const Frame& frame, const Work& work, Style start_pen, CursorPlace start_cursor,
                   const CursorPlace* final_cursor,
                   std::array<std::size_t, kCells>& nearest_order) {
  const auto finish_size = [&](const Estimate& e) {
    return e.size() +
           (final_cursor != nullptr ? e.move_size(final_cursor->row, final_cursor->column) : 0);
  };
  const bool try_groups = work.group_count > 1 && work.group_count <= kMaxGroupsToPermute;
  const bool try_nearest = work.segment_count > 1 && work.segment_count <= kMaxNearestSegments;
  // Nearest-first usually wins, so it is priced first and gives the others a cost to beat.
  Choice best;
  if (try_nearest) {
    Estimate estimate(frame, work, start_pen, start_cursor);
    order_nearest_first(estimate, work, nearest_order);
    best = Choice{finish_size(estimate), kNearestRank, Plan::kNearestFirst, {}};
  } else {
    Estimate estimate(frame, work, start_pen, start_cursor);
    draw_row_major(estimate, work);
    best = Choice{finish_size(estimate), kRowMajorRank, Plan::kRowMajor, {}};
  }
  if (try_groups) {
    std::array<std::size_t, kMaxGroupsToPermute> groups{};
    const auto used = groups.begin() + static_cast<std::ptrdiff_t>(work.group_count);
    std::iota(groups.begin(), used, std::size_t{0});
    std::size_t rank = kRowMajorRank + 1;
    GroupPricing pricing(frame, work);
    do {
      const std::span<const std::size_t> order{groups.data(), work.group_count};
      if (best.beaten_by(pricing.floor(order, start_pen, start_cursor), rank)) {
        const std::size_t size = pricing.price(order, start_pen, start_cursor, final_cursor,
                                               best.size, rank < best.rank);
        if (best.beaten_by(size, rank)) best = Choice{size, rank, Plan::kByGroups, groups};
      }
      ++rank;
    } while (std::next_permutation(groups.begin(), used));
  }
  if (try_nearest &&
      row_major_floor(work, start_pen, start_cursor, frame.features->colour) <= best.size) {
    Estimate candidate(frame, work, start_pen, start_cursor);
    candidate.limit(best.size, true);
    draw_row_major(candidate, work);
    const std::size_t size = finish_size(candidate);
    if (best.beaten_by(size, kRowMajorRank))
      best = Choice{size, kRowMajorRank, Plan::kRowMajor, {}};
  }
  return best;
}

// Paints a frame to `out` as `plan` orders it, ending with the cursor at `final_cursor` where
// given.
Painted paint_plan(const Frame& frame, const Work& work, Style start_pen, CursorPlace start_cursor,
                   const CursorPlace* final_cursor, const Choice& plan,
                   const std::array<std::size_t, kCells>& nearest_order, std::string& out) {
  Painter painter(frame, work, start_pen, start_cursor, out);
  switch (plan.plan) {
    case Plan::kRowMajor:
      draw_row_major(painter, work);
      break;
    case Plan::kByGroups:
      draw_by_groups(painter, work, {plan.groups.data(), work.group_count});
      break;
    case Plan::kNearestFirst:
      // In the order priced; cells drawn on the way to an earlier segment are skipped.
      for (std::size_t k = 0; k < work.segment_count; ++k)
        painter.draw_segment(work.segments[nearest_order[k]], nullptr);
      break;
  }
  if (final_cursor != nullptr) painter.move_to(final_cursor->row, final_cursor->column);
  return Painted{painter.pen(), painter.cursor()};
}

// The shape of a frame's changes, as far as the prices of its plans depend on it: every
// segment's place relative to the first, its length, style and glyph bytes and whether it starts
// with a blank, what lies just left of it (a lead-in), and the pens and cursor places at both
// ends, relative too. (Floors only rule plans out sooner: what only they read is left out.) Two
// frames of one shape differ only in where they are, so the same order of drawing serves both.
struct Shape {
  static constexpr std::size_t kMaxSegments = 32;
  static constexpr std::size_t kMaxWords = 8 + kMaxGroupsToPermute + 3 * kMaxSegments;
  std::size_t size = 0;
  std::array<std::uint32_t, kMaxWords> words;

  void add(std::uint32_t word) { words[size++] = word; }
  friend bool operator==(const Shape& a, const Shape& b) {
    return a.size == b.size &&
           std::equal(a.words.begin(), a.words.begin() + static_cast<std::ptrdiff_t>(a.size),
                      b.words.begin());
  }
};

// A place relative to (row, column), or where it is not known, a word no place gives.
std::uint32_t relative_place(CursorPlace place, int row, int column) {
  constexpr std::uint32_t kUnknown = 0xFFFFFFFFU;
  if (place.row < 0) return kUnknown;
  const auto dr = static_cast<std::uint32_t>(place.row - row + kRows);
  const auto dc =
      place.column < 0 ? 0xFFFFU : static_cast<std::uint32_t>(place.column - column + kColumns);
  return dr << 16U | dc;
}

// The shape of the frame, where it has one (few enough segments, and groups).
std::optional<Shape> shape_of(const Frame& frame, const Work& work, Style start_pen,
                              CursorPlace start_cursor, const CursorPlace* final_cursor) {
  if (work.segment_count == 0 || work.segment_count > Shape::kMaxSegments ||
      work.group_count > kMaxGroupsToPermute) {
    return std::nullopt;
  }
  Shape shape;
  const Segment& origin = work.segments[0];
  const int row = origin.row;
  const int column = origin.first - row * kColumns;
  shape.add(static_cast<std::uint32_t>(work.segment_count));
  shape.add(static_cast<std::uint32_t>(work.group_count));
  for (std::size_t g = 0; g < work.group_count; ++g) shape.add(work.groups[g]);
  shape.add(pack(start_pen));
  shape.add(relative_place(start_cursor, row, column));
  shape.add(final_cursor != nullptr ? relative_place(*final_cursor, row, column) : 0xFFFFFFFEU);
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    const Segment& s = work.segments[i];
    const int first_column = s.first - s.row * kColumns;
    shape.add(static_cast<std::uint32_t>(s.row - row + kRows) << 24U |
              static_cast<std::uint32_t>(first_column - column + kColumns) << 16U |
              static_cast<std::uint32_t>(s.last - s.first) << 8U |
              static_cast<std::uint32_t>(s.group));
    shape.add(static_cast<std::uint32_t>(work.glyph_bytes[slot(s.last)]) << 1U |
              (erasable(frame.at(s.first)) ? 1U : 0U));
    // The cells a lead-in may write through, folded into one word.
    std::uint32_t lead_in = 2166136261U;
    for (int c = first_column - 1; c >= std::max(0, first_column - kMaxWriteThrough); --c) {
      const Look look = frame.at(s.first - first_column + c);
      const auto bytes = static_cast<std::uint32_t>(frame.glyph_size(look_glyph(look)));
      lead_in = (lead_in ^ (style_key(look) << 2U | bytes)) * 16777619U;
    }
    shape.add(lead_in);
  }
  return shape;
}

}  // namespace

// The plans chosen for the last few shapes of frame.
struct PlanMemory {
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    Shape shape;
    Choice choice;
    std::array<std::uint8_t, Shape::kMaxSegments> nearest_order;
  };
  std::array<Entry, kEntries> entries;
  std::size_t count = 0;
  std::size_t next = 0;  // the entry replaced next

  [[nodiscard]] const Entry* find(const Shape& shape) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (entries[i].shape == shape) return &entries[i];
    }
    return nullptr;
  }
  void keep(const Shape& shape, const Choice& choice,
            const std::array<std::size_t, kCells>& nearest_order, std::size_t segments) {
    Entry& entry = entries[next];
    next = (next + 1) % kEntries;
    count = std::min(count + 1, kEntries);
    entry.shape = shape;
    entry.choice = choice;
    for (std::size_t k = 0; k < segments; ++k)
      entry.nearest_order[k] = static_cast<std::uint8_t>(nearest_order[k]);
  }
};

Presenter::Presenter(TerminalFeatures features)
    : features_(features), plans_(std::make_unique<PlanMemory>()) {}
Presenter::~Presenter() = default;
Presenter::Presenter(Presenter&&) noexcept = default;
Presenter& Presenter::operator=(Presenter&&) noexcept = default;

void Presenter::invalidate() {
  valid_ = false;
  cursor_row_ = -1;
  cursor_column_ = -1;
  cursor_visible_ = -1;
  cursor_style_ = -1;
}

void Presenter::present(const Picture& picture, std::string& out) {
  // After a present the terminal shows every cell as that picture asked, so only cells the
  // picture changed since can need drawing, unless the terminal's content is unknown or the
  // video mode (and with it every attribute's look) changed. Every plan ends with the terminal
  // showing the picture, so shown_ becomes the target here, and the cells where it differed
  // from what the terminal showed are the pending ones.
  const AttributeLooks& looks = attribute_looks(picture.mode);
  // shown_ changes before the bytes are out: should appending them fail, what the terminal shows
  // is unknown.
  struct UnknownOnFailure {
    Presenter* presenter;
    ~UnknownOnFailure() {
      if (presenter != nullptr) presenter->invalidate();
    }
  } unknown_on_failure{this};
  PenChoices pen_choices;
  Approaches approaches;
  Frame frame{&shown_, &glyphs(), &features_, {}, &pen_choices, &approaches};
  std::array<int, kCells> pending;
  std::size_t pending_count = 0;
  const auto take = [&](int cell, Look before) {
    const Look look = look_from(looks, picture.cells[slot(cell)]);
    shown_[slot(cell)] = look;
    if (look != before) {
      frame.pending.add(cell);
      pending[pending_count++] = cell;
    }
  };
  if (valid_ && picture.mode == shown_mode_) {
    // Most frames change a few cells of two thousand: whole rows are compared first.
    constexpr std::size_t kRowBytes = sizeof(std::uint16_t) * kColumns;
    for (int row_start = 0; row_start < kCells; row_start += kColumns) {
      const std::uint16_t* now = &picture.cells[slot(row_start)];
      const std::uint16_t* was = &shown_cells_[slot(row_start)];
      if (std::memcmp(now, was, kRowBytes) == 0) continue;
      // Then four cells at a time.
      constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(std::uint16_t);
      static_assert(kColumns % kCellsPerWord == 0);
      for (int c = 0; c < kColumns; c += kCellsPerWord) {
        std::uint64_t now_word = 0;
        std::uint64_t was_word = 0;
        std::memcpy(&now_word, now + c, sizeof now_word);
        std::memcpy(&was_word, was + c, sizeof was_word);
        if (now_word == was_word) continue;
        for (int k = c; k < c + kCellsPerWord; ++k) {
          if (now[k] != was[k]) take(row_start + k, shown_[slot(row_start + k)]);
        }
      }
    }
  } else {
    for (int cell = 0; cell < kCells; ++cell)
      take(cell, valid_ ? shown_[slot(cell)] : kClearedLook);
  }

  std::string& batch = out;
  const std::size_t batch_start = out.size();
  if (features_.synchronized_update) batch.append(kBeginUpdate);
  const std::size_t content_start = batch.size();
  Style start_pen{};
  CursorPlace start_cursor{};
  if (valid_) {
    start_pen = unpack(pen_);
    start_cursor = CursorPlace{cursor_row_, cursor_column_};
  } else {
    // Clear with the pen reset, so the screen outside the picture keeps the terminal's own
    // colours; cells that need an explicit colour are painted below.
    batch.append(kClearScreen);
  }

  // A cursor placed off the screen shows nowhere, as on the adapter.
  const bool cursor_on =
      picture.cursor_visible() && picture.cursor_row < kRows && picture.cursor_column < kColumns;
  if (!cursor_on && cursor_visible_ != 0) batch.append(kHideCursor);

  Work work;
  find_work(shown_, *frame.glyphs, features_.repeat_character, {pending.data(), pending_count},
            frame.pending, work);
  const CursorPlace final_cursor{picture.cursor_row, picture.cursor_column};
  // A frame shaped like one shortly before is drawn in the order chosen for that one.
  const CursorPlace* cursor_at_end = cursor_on ? &final_cursor : nullptr;
  std::array<std::size_t, kCells> nearest_order;
  const std::optional<Shape> frame_shape =
      valid_ ? shape_of(frame, work, start_pen, start_cursor, cursor_at_end) : std::nullopt;
  const PlanMemory::Entry* known = frame_shape ? plans_->find(*frame_shape) : nullptr;
  Choice plan;
  if (known != nullptr) {
    plan = known->choice;
    for (std::size_t k = 0; k < work.segment_count; ++k) nearest_order[k] = known->nearest_order[k];
  } else {
    plan = choose_plan(frame, work, start_pen, start_cursor, cursor_at_end, nearest_order);
    if (frame_shape) plans_->keep(*frame_shape, plan, nearest_order, work.segment_count);
  }
  const Painted painted =
      paint_plan(frame, work, start_pen, start_cursor, cursor_at_end, plan, nearest_order, batch);
  if (cursor_on) {
    const int style = cursor_style_for(picture);
    if (features_.cursor_shape && style != cursor_style_) {
      EscapeBuffer shape;
      shape.add("\x1b[");
      shape.add_number(style);
      shape.add(" q");
      shape.append_to(batch);
      cursor_style_ = style;
    }
    if (cursor_visible_ != 1) batch.append(kShowCursor);
  }

  if (batch.size() == content_start) {
    batch.resize(batch_start);
  } else if (features_.synchronized_update) {
    batch.append(kEndUpdate);
  }

  shown_cells_ = picture.cells;
  shown_mode_ = picture.mode;
  pen_ = pack(painted.pen);
  cursor_row_ = painted.cursor.row;
  cursor_column_ = painted.cursor.column;
  cursor_visible_ = cursor_on ? 1 : 0;
  valid_ = true;
  unknown_on_failure.presenter = nullptr;
}

}  // namespace wendril::terminal
