// What every way of drawing one frame shares: the looks the terminal must show, the pending
// cells cut into segments and grouped by style, and the pricing of pens and cursor approaches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cursor_moves.h"
#include "escape.h"
#include "look.h"
#include "palette.h"
#include "wendril/terminal/charset.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::terminal::drawing {

constexpr int row_of(int cell) { return cell / kColumns; }
constexpr int column_of(int cell) { return cell % kColumns; }
constexpr std::size_t slot(int cell) { return static_cast<std::size_t>(cell); }

// Writing through unchanged cells beats a cursor move (three to five bytes) only for short gaps.
constexpr int kMaxWriteThrough = 8;
static_assert(kMaxWriteThrough == kMaxLeadIn, "the floor of an approach assumes this lead-in");
// An erase leaves the cursor where it began, so the next move usually costs a little more than
// after writing the blanks out.
constexpr std::size_t kEraseMovePenalty = 3;
// CSI n <final>, with a count of 1 left out: its size.
constexpr std::size_t count_size(int count) {
  return 3 + (count == 1 ? 0 : count >= 100 ? 3 : count >= 10 ? 2 : 1);
}

inline void add_count(EscapeBuffer& out, int count, char final_byte) {
  out.add("\x1b[");
  if (count != 1) out.add_number(count);
  out.add(final_byte);
}

// The UTF-8 glyphs of code page 437, copied once into plain storage: every cell drawn looks one up.
// A terminal of another character set has its own (charset.h), some of them longer.
struct Glyph {
  std::array<char, kMostGlyphBytes> bytes;
  std::uint8_t size;
};
using Glyphs = std::array<Glyph, 256>;

const Glyphs& glyphs();

// A style as a look holds it: packed and canonical, so that "does this pen draw that cell?" is
// one compare.
constexpr std::uint32_t style_key(Look look) { return look >> 8U; }
constexpr std::uint32_t drawn_key(Style pen) { return pack(canonical(pen)); }

// The style a cleared or erased cell takes: xterm and libvterm give it the pen's colours, and
// libvterm its attributes too, so erasing is used only with a pen without attributes.
inline bool erasable(Look look) {
  return look_glyph(look) == kBlank && look_style(look).flags == 0;
}

// A set of cells, one bit each.
class CellSet {
 public:
  [[nodiscard]] bool has(int cell) const { return (words_[word(cell)] >> bit(cell) & 1U) != 0; }
  void add(int cell) { words_[word(cell)] |= std::uint64_t{1} << bit(cell); }
  // Whether every cell from `first` up to `end` is in the set.
  // Inline everywhere: most spans lie in one word, which takes a few instructions.
  [[nodiscard]] [[gnu::always_inline]] bool has_all(int first, int end) const {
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
  [[gnu::always_inline]] void remove(int first, int end) {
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

// The pens chosen for a style between two others: the plans make the same few choices over and
// over, and a choice depends on nothing else, so it holds for every frame.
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

// The least change of pen from one style to another, remembered for good: it depends on the two
// styles and the colour depth alone, and the floors of every search ask for the same few.
class LeastChanges {
 public:
  LeastChanges() { keys_.fill(kEmpty); }

  [[nodiscard]] static std::uint32_t key(Style from, Style to) {
    return pack(from) | pack(to) << 14U;
  }
  [[nodiscard]] bool find(std::uint32_t key, std::size_t& size) const {
    const std::size_t s = slot_of(key);
    if (keys_[s] != key) return false;
    size = sizes_[s];
    return true;
  }
  void keep(std::uint32_t key, std::size_t size) {
    const std::size_t s = slot_of(key);
    keys_[s] = key;
    sizes_[s] = static_cast<std::uint8_t>(size);
  }

 private:
  static constexpr unsigned kSlotBits = 6;
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};  // no pair of styles packs to this
  static std::size_t slot_of(std::uint32_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B9U) >> (32U - kSlotBits));
  }
  std::array<std::uint32_t, std::size_t{1} << kSlotBits> keys_;
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> sizes_;
};

// How a cell is best reached, remembered for one frame: the plans go from the same places to the
// same cells, and how that is done depends only on where the cursor is, on which styles the pen
// before and the pen after draw, and on the cells of the frame left of it.
class Approaches {
 public:
  struct Approach {
    int from_column;   // where the cursor moves before writing through to the cell
    int split_column;  // from here on the cells written through take the cell's pen
    std::size_t size;  // the move and the cells written through
    std::size_t move;  // the move alone
  };

  Approaches() { keys_.fill(kEmpty); }

  // Forgets the approaches of the frame before: they are kept with the frame they were found
  // in, so that nothing need be cleared but once every kFrames frames.
  void begin_frame() {
    if (++frame_ == kFrames) {
      keys_.fill(kEmpty);
      frame_ = 1;
    }
  }

  // `cursor` is on the screen or unknown (row or column -1).
  [[nodiscard]] std::uint64_t key(CursorPlace cursor, int cell, std::uint32_t current_key,
                                  std::uint32_t pen_key) const {
    const auto place =
        static_cast<std::uint64_t>((cursor.row + 1) * (kColumns + 1) + cursor.column + 1);
    return place | static_cast<std::uint64_t>(cell) << 12U |
           static_cast<std::uint64_t>(current_key) << 23U |
           static_cast<std::uint64_t>(pen_key) << 37U | frame_ << 51U;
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
  static constexpr std::uint64_t kFrames = std::uint64_t{1} << 13U;  // in the key's top bits
  std::array<std::uint64_t, std::size_t{1} << kSlotBits> keys_;
  std::array<Approach, std::size_t{1} << kSlotBits> approaches_;
  std::uint64_t frame_ = 0;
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
  LeastChanges* least_changes;

  [[nodiscard]] Look at(int cell) const { return (*target)[slot(cell)]; }
  [[nodiscard]] std::size_t glyph_size(std::uint8_t glyph) const { return (*glyphs)[glyph].size; }
  [[nodiscard]] std::size_t sgr_size(Style from, Style to) const {
    return terminal::sgr_size(features->colour, from, to);
  }
};

// The pen to draw `style` in when `current` does not: of the pens that draw it, the one cheapest
// to change to and then on to `next_style`, if known.
Style new_pen(const Frame& frame, Style current, Style style, const Style* next_style);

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
  const std::uint64_t key = frame.approaches->key(cursor, cell, current_key, pen_key);
  Approach best{};
  if (frame.approaches->find(key, best)) return best;
  return work_out_reach(frame, cursor, current_key, cell, row, column, pen_key, key);
}

// The approaches a painter took, in order, each as how far left of its cell the cursor moved and
// where the pen changed: kept with a plan, they are taken again for a frame of the same shape.
// A painter checks each one taken again against the cells it writes through, so one that does
// not fit is worked out afresh instead.
struct ApproachLog {
  static constexpr std::size_t kMaxApproaches = 64;
  std::size_t count = 0;
  bool overflowed = false;
  std::array<std::uint8_t, kMaxApproaches> lead;   // column - from_column
  std::array<std::uint8_t, kMaxApproaches> split;  // column - split_column

  void add(const Approach& approach, int column) {
    if (count == kMaxApproaches) {
      overflowed = true;
      return;
    }
    lead[count] = static_cast<std::uint8_t>(column - approach.from_column);
    split[count] = static_cast<std::uint8_t>(column - approach.split_column);
    ++count;
  }
};

// Writes the glyphs of the cells from `first` to `last`, in one append.
void append_glyphs(std::string& out, const Frame& frame, int first, int last);

// What an attribute change to `pen` writes.
void append_pen(std::string& out, const Frame& frame, Style from, Style pen);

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
  // The rest is filled in by find_floors.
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
  // Filled in by find_orders: per segment, the first segment after it in another style
  // (segment_count: none).
  std::array<std::size_t, kCells> next_other;
  std::size_t group_count = 0;
  std::array<std::uint32_t, kCells> groups;  // each group's style, packed
  // Filled in by find_orders too: per group, its segments row-major, by_group[group_begin[g]] up
  // to group_begin[g + 1].
  std::array<std::size_t, kCells + 1> group_begin;
  std::array<std::size_t, kCells> by_group;
  // Per pending cell, the glyph bytes of its segment's cells up to it, itself included.
  std::array<std::size_t, kCells> glyph_bytes;

  [[nodiscard]] Style group_style(std::size_t group) const { return unpack(groups[group]); }
  [[nodiscard]] std::span<const std::size_t> group_segments(std::size_t group) const {
    return {by_group.data() + group_begin[group], group_begin[group + 1] - group_begin[group]};
  }
};

// `pending` are the cells the terminal does not show as `target`, row-major.
// Cuts `pending`, the cells the terminal does not show as `target` (row-major), into segments and
// groups them by style.
void find_work(const std::array<Look, kCells>& target, const Glyphs& glyphs,
               std::span<const int> pending, const CellSet& pending_set, Work& work);

// Fills in how the segments follow one another by style (next_other, and each group's
// segments): the orders of drawing other than nearest-first need it.
void find_orders(Work& work);

// Fills in what floors under the row-major order read of each segment (clean_start,
// written_end, floor_bytes): only a search for an order needs them.
void find_floors(const Frame& frame, Work& work);

}  // namespace wendril::terminal::drawing
