#include "wendril/terminal/presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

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
// An erase leaves the cursor where it began, so the next move usually costs a little more than
// after writing the blanks out.
constexpr std::size_t kEraseMovePenalty = 3;
// Plans whose cost grows with the square of the pieces run only below these sizes.
constexpr std::size_t kMaxGroupsToPermute = 4;
constexpr std::size_t kMaxNearestSegments = 160;

// The terminal as a plan leaves it.
struct TerminalState {
  std::array<Look, kCells> shown{};
  Style pen{};
  CursorPlace cursor{};
};

// A run of cells to draw on one row, all in one style.
struct Segment {
  int first;  // cell index
  int last;   // cell index, inclusive
  std::size_t group;
};

// The UTF-8 glyphs of code page 437, copied once into plain storage: every cell drawn looks one up.
struct Glyph {
  std::array<char, 4> bytes;
  std::size_t size;
};

const std::array<Glyph, 256>& glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::string_view utf8 = cp437_utf8(static_cast<std::uint8_t>(i));
      t[i].size = std::min(utf8.size(), t[i].bytes.size());
      std::copy_n(utf8.begin(), t[i].size, t[i].bytes.begin());
    }
    return t;
  }();
  return table;
}

std::string_view glyph_text(std::uint8_t glyph) {
  const Glyph& g = glyphs()[glyph];
  return {g.bytes.data(), g.size};
}

std::size_t glyph_size(std::uint8_t glyph) { return glyphs()[glyph].size; }

bool draws(Style pen, Look look) { return canonical(pen) == look_style(look); }

// The style a cleared or erased cell takes: xterm and libvterm give it the pen's colours, and
// libvterm its attributes too, so erasing is used only with a pen without attributes.
bool erasable(Look look) { return look_glyph(look) == kBlank && look_style(look).flags == 0; }

// What an attribute change costs, remembered: the plans price the same few changes over and
// over, and building a 24-bit colour change is the dearest thing they do.
class SgrPrices {
 public:
  explicit SgrPrices(ColourDepth depth) : depth_(depth) { keys_.fill(kEmpty); }

  std::size_t size(Style from, Style to) {
    if (from == to) return 0;
    const std::uint32_t key = pack(from) << 14U | pack(to);
    const std::size_t slot = (key * 2654435761U) >> (32U - kSlotBits);
    if (keys_[slot] != key) {
      EscapeBuffer sgr;
      append_sgr(sgr, depth_, from, true, to);
      keys_[slot] = key;
      sizes_[slot] = static_cast<std::uint8_t>(sgr.size());
    }
    return sizes_[slot];
  }

 private:
  static constexpr unsigned kSlotBits = 9;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;  // no pair of styles packs to this
  ColourDepth depth_;
  std::array<std::uint32_t, std::size_t{1} << kSlotBits> keys_{};
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> sizes_{};
};

// One way of drawing the frame, tried on a copy of the terminal's state: the presenter tries a
// few orders of drawing and keeps the one that costs the fewest bytes.
class Painter {
 public:
  Painter(const std::array<Look, kCells>& target, const TerminalFeatures& features,
          SgrPrices& prices, const TerminalState& start)
      : target_(&target), features_(&features), prices_(&prices), state_(start) {}

  [[nodiscard]] bool pending(int cell) const { return state_.shown[slot(cell)] != target(cell); }
  [[nodiscard]] const std::string& bytes() const { return out_; }
  [[nodiscard]] const TerminalState& state() const { return state_; }

  // Draws every pending cell of `order`, in that order (cells drawn on the way are skipped).
  // `next_style` is the style drawn after these cells, if known. A cell's pen is chosen to be
  // cheap to leave for the next style in the order, so each cell is told which that is.
  void draw_cells(const std::vector<int>& order, const Style* next_style) {
    if (order.empty()) return;
    next_change_.assign(order.size(), kNoChange);
    for (std::size_t k = order.size() - 1; k-- > 0;) {
      const bool changes = look_style(target(order[k])) != look_style(target(order[k + 1]));
      next_change_[k] = changes ? k + 1 : next_change_[k + 1];
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (!pending(order[k])) continue;
      if (next_change_[k] == kNoChange) {
        draw(order[k], next_style);
      } else {
        const Style after = look_style(target(order[next_change_[k]]));
        draw(order[k], &after);
      }
    }
  }

  // Draws the cell and, when cheaper, the run of equal cells that follows it.
  void draw(int cell, const Style* next_style) {
    const Look look = target(cell);
    const Style style = look_style(look);
    const std::uint8_t glyph = look_glyph(look);
    const int row = row_of(cell);
    const int column = column_of(cell);

    // The run of cells from here that look the same, up to its last pending one.
    int run_end = column;
    int same_end = column;
    while (same_end + 1 < kColumns && target(cell + same_end + 1 - column) == look) {
      ++same_end;
      if (pending(cell + same_end - column)) run_end = same_end;
    }
    int count = run_end - column + 1;

    Style pen = choose_pen(style, next_style);
    const std::size_t write_cost = sgr_size(pen) + write_size(glyph, count);
    bool erase = false;
    bool erase_to_end = false;
    if (erasable(look)) {
      // Erasing to the end of the line reaches past the picture on a wider terminal, which is
      // harmless only where the blank is in the terminal's own default background.
      erase_to_end = same_end == kColumns - 1 && style.bg == kDefaultColour;
      EscapeBuffer erase_bytes;
      if (erase_to_end) {
        erase_bytes.add(kEraseToEnd);
      } else {
        add_count(erase_bytes, count, 'X');
      }
      const std::size_t penalty = column + count >= kColumns ? 0 : kEraseMovePenalty;
      const std::size_t erase_cost = sgr_size(style) + erase_bytes.size() + penalty;
      if (erase_cost < write_cost) {
        erase = true;
        pen = style;
        if (erase_to_end) count = kColumns - column;
        reach(cell, pen);
        set_pen(pen);
        out_.append(erase_bytes.view());
      }
    }
    if (!erase) {
      reach(cell, pen);
      set_pen(pen);
      write_glyphs(glyph, count);
    }
    for (int c = column; c < column + count; ++c) state_.shown[slot(row * kColumns + c)] = look;
    if (!erase) {
      const int next = column + count;
      state_.cursor.column = next >= kColumns ? -1 : next;
    }
  }

  // What it would cost to start drawing `cell` from here: the move and the attribute change.
  [[nodiscard]] std::size_t approach_size(int cell) const {
    const Style pen = choose_pen(look_style(target(cell)), nullptr);
    return plan_reach(cell, pen).size + sgr_size(pen);
  }

  [[nodiscard]] std::size_t move_size(int row, int column) const {
    return static_cast<std::size_t>(terminal::move_size(state_.cursor, row, column));
  }

  void move_to(int row, int column) {
    EscapeBuffer move;
    append_move(move, state_.cursor, row, column);
    move.append_to(out_);
    state_.cursor = CursorPlace{row, column};
  }

 private:
  static void add_count(EscapeBuffer& out, int count, char final_byte) {
    out.add("\x1b[");
    if (count != 1) out.add_number(count);
    out.add(final_byte);
  }

  [[nodiscard]] std::size_t sgr_size(Style to) const { return prices_->size(state_.pen, to); }
  [[nodiscard]] std::size_t sgr_size(Style from, Style to) const { return prices_->size(from, to); }

  // The pens that draw `style`: itself, and for two explicit colours also the reverse of the
  // swapped pair. ANSI backgrounds are only the eight dark colours, so the swap needs a dark
  // foreground there.
  [[nodiscard]] int pens_for(Style style, std::array<Style, 2>& pens) const {
    pens[0] = style;
    if (style.fg == kDefaultColour || style.bg == kDefaultColour) return 1;
    if (features_->colour == ColourDepth::kAnsi16 && style.fg >= 8) return 1;
    pens[1] = Style{style.bg, style.fg, static_cast<std::uint8_t>(style.flags | kReverse)};
    return 2;
  }

  [[nodiscard]] Style choose_pen(Style style, const Style* next_style) const {
    if (canonical(state_.pen) == style) return state_.pen;
    std::array<Style, 2> pens{};
    const int n = pens_for(style, pens);
    Style best = pens[0];
    std::size_t best_cost = SIZE_MAX;
    for (int i = 0; i < n; ++i) {
      const Style pen = pens[static_cast<std::size_t>(i)];
      std::size_t cost = sgr_size(pen);
      if (next_style != nullptr) {
        std::array<Style, 2> after{};
        const int m = pens_for(*next_style, after);
        std::size_t least = SIZE_MAX;
        for (int j = 0; j < m; ++j) {
          least = std::min(least, sgr_size(pen, after[static_cast<std::size_t>(j)]));
        }
        cost += least;
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = pen;
      }
    }
    return best;
  }

  [[nodiscard]] std::size_t write_size(std::uint8_t glyph, int count) const {
    const std::size_t one = glyph_size(glyph);
    const std::size_t plain = one * static_cast<std::size_t>(count);
    if (!features_->repeat_character || count < 2) return plain;
    EscapeBuffer repeat;
    add_count(repeat, count - 1, 'b');
    return std::min(plain, one + repeat.size());
  }

  void write_glyphs(std::uint8_t glyph, int count) {
    const std::string_view utf8 = glyph_text(glyph);
    const std::size_t plain = utf8.size() * static_cast<std::size_t>(count);
    if (write_size(glyph, count) < plain) {
      // REP repeats the graphic character just written, in the current pen.
      out_.append(utf8);
      EscapeBuffer repeat;
      add_count(repeat, count - 1, 'b');
      repeat.append_to(out_);
      return;
    }
    for (int i = 0; i < count; ++i) out_.append(utf8);
  }

  void set_pen(Style pen) {
    EscapeBuffer sgr;
    append_sgr(sgr, features_->colour, state_.pen, true, pen);
    sgr.append_to(out_);
    state_.pen = pen;
  }

  // Takes the cursor to `cell`. Writing through a few cells to the left of it can be shorter
  // than moving there straight: the cells show what they should, or will with `pen`, the pen
  // `cell` is drawn in. The cursor then goes to the first of them.
  void reach(int cell, Style pen) {
    const int row = row_of(cell);
    const int column = column_of(cell);
    if (state_.cursor == CursorPlace{row, column}) return;
    const Approach approach = plan_reach(cell, pen);
    move_to(row, approach.from_column);
    const int first = row * kColumns + approach.from_column;
    for (int c = approach.from_column; c < column; ++c) {
      if (c == approach.split_column) set_pen(pen);
      const Look look = target(row * kColumns + c);
      out_.append(glyph_text(look_glyph(look)));
      state_.shown[slot(first + c - approach.from_column)] = look;
    }
    state_.cursor.column = column;
  }

  struct Approach {
    int from_column;   // where the cursor moves before writing through to the cell
    int split_column;  // from here on the cells written through take the cell's pen
    std::size_t size;  // the move and the cells written through
  };

  [[nodiscard]] Approach plan_reach(int cell, Style pen) const {
    const int row = row_of(cell);
    const int column = column_of(cell);
    Approach best{column, column, move_size(row, column)};
    if (best.size == 0) return best;
    // The cells just left of `cell` that its pen draws, and left of those the ones that the
    // current pen draws: any of them can be written through.
    int split = column;
    while (split > 0 && column - split < kMaxWriteThrough &&
           draws(pen, target(cell - column + split - 1))) {
      --split;
    }
    int reach_from = split;
    while (reach_from > 0 && column - reach_from < kMaxWriteThrough &&
           draws(state_.pen, target(cell - column + reach_from - 1))) {
      --reach_from;
    }
    std::size_t through = 0;
    for (int from = column - 1; from >= reach_from; --from) {
      through += glyph_size(look_glyph(target(cell - column + from)));
      if (through >= best.size) break;
      const std::size_t size = through + move_size(row, from);
      if (size < best.size) best = Approach{from, std::max(from, split), size};
    }
    return best;
  }

  [[nodiscard]] Look target(int cell) const { return (*target_)[slot(cell)]; }

  const std::array<Look, kCells>* target_;
  const TerminalFeatures* features_;
  SgrPrices* prices_;
  TerminalState state_;
  std::string out_;
  static constexpr std::size_t kNoChange = SIZE_MAX;
  std::vector<std::size_t> next_change_;  // per cell of the order being drawn
};

// The pending cells of a frame, cut into segments and grouped by style.
struct Work {
  std::vector<int> cells;  // row-major
  std::vector<Segment> segments;
  std::vector<Style> groups;
  std::vector<std::vector<std::size_t>> group_segments;  // per group, row-major
};

// `candidates` are the cells that may differ, row-major.
Work find_work(const std::array<Look, kCells>& target, const std::array<Look, kCells>& shown,
               const std::vector<int>& candidates) {
  Work work;
  for (const int cell : candidates) {
    if (target[slot(cell)] == shown[slot(cell)]) continue;
    work.cells.push_back(cell);
    const Style style = look_style(target[slot(cell)]);
    if (!work.segments.empty()) {
      Segment& last = work.segments.back();
      if (last.last + 1 == cell && row_of(last.last) == row_of(cell) &&
          work.groups[last.group] == style) {
        last.last = cell;
        continue;
      }
    }
    auto found = std::find(work.groups.begin(), work.groups.end(), style);
    const auto group = static_cast<std::size_t>(found - work.groups.begin());
    if (found == work.groups.end()) {
      work.groups.push_back(style);
      work.group_segments.emplace_back();
    }
    work.group_segments[group].push_back(work.segments.size());
    work.segments.push_back(Segment{cell, cell, group});
  }
  return work;
}

void add_segment(std::vector<int>& order, const Segment& s) {
  for (int cell = s.first; cell <= s.last; ++cell) order.push_back(cell);
}

// One pass per style, in the given order of groups; each pass runs down the screen or up it,
// whichever end is nearer the cursor. Few changes of pen, more cursor moves.
void draw_by_groups(Painter& painter, const Work& work, const std::vector<std::size_t>& groups) {
  std::vector<int> order;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::vector<std::size_t>& segs = work.group_segments[groups[k]];
    const Segment& top = work.segments[segs.front()];
    // The bottom-up pass starts at the first segment of the last row.
    std::size_t bottom_start = segs.size() - 1;
    while (bottom_start > 0 && row_of(work.segments[segs[bottom_start - 1]].first) ==
                                   row_of(work.segments[segs.back()].first)) {
      --bottom_start;
    }
    const Segment& bottom = work.segments[segs[bottom_start]];
    const bool upward = painter.approach_size(bottom.first) < painter.approach_size(top.first);
    order.clear();
    if (upward) {
      std::size_t end = segs.size();
      while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && row_of(work.segments[segs[begin - 1]].first) ==
                                row_of(work.segments[segs[end - 1]].first)) {
          --begin;
        }
        for (std::size_t i = begin; i < end; ++i) add_segment(order, work.segments[segs[i]]);
        end = begin;
      }
    } else {
      for (const std::size_t i : segs) add_segment(order, work.segments[i]);
    }
    const Style* next = k + 1 < groups.size() ? &work.groups[groups[k + 1]] : nullptr;
    painter.draw_cells(order, next);
  }
}

// Always the segment that is cheapest to reach from where the last one ended.
void draw_nearest_first(Painter& painter, const Work& work) {
  std::vector<bool> done(work.segments.size(), false);
  std::vector<int> order;
  for (std::size_t remaining = work.segments.size(); remaining > 0; --remaining) {
    std::size_t best = 0;
    std::size_t best_cost = SIZE_MAX;
    for (std::size_t i = 0; i < work.segments.size(); ++i) {
      if (done[i]) continue;
      const Segment& s = work.segments[i];
      int first = s.first;
      while (first <= s.last && !painter.pending(first)) ++first;
      if (first > s.last) {
        done[i] = true;
        continue;
      }
      const std::size_t cost = painter.approach_size(first);
      if (cost < best_cost) {
        best_cost = cost;
        best = i;
      }
    }
    if (best_cost == SIZE_MAX) break;
    done[best] = true;
    order.clear();
    add_segment(order, work.segments[best]);
    painter.draw_cells(order, nullptr);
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

// The cells of `picture` that differ from `before`, row-major. Equal stretches are skipped four
// cells at a time: most frames change a few cells of two thousand.
std::vector<int> changed_cells(const Picture& picture,
                               const std::array<std::uint16_t, kCells>& before) {
  std::vector<int> changed;
  constexpr int kStep = 4;
  static_assert(kCells % kStep == 0);
  for (int cell = 0; cell < kCells; cell += kStep) {
    std::uint64_t now = 0;
    std::uint64_t was = 0;
    std::memcpy(&now, &picture.cells[slot(cell)], sizeof now);
    std::memcpy(&was, &before[slot(cell)], sizeof was);
    if (now == was) continue;
    for (int i = cell; i < cell + kStep; ++i) {
      if (picture.cells[slot(i)] != before[slot(i)]) changed.push_back(i);
    }
  }
  return changed;
}

}  // namespace

Presenter::Presenter(TerminalFeatures features) : features_(features) {}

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
  // video mode (and with it every attribute's look) changed.
  const AttributeLooks& looks = attribute_looks(picture.mode);
  std::array<Look, kCells> target{};
  std::vector<int> candidates;
  if (valid_ && picture.mode == shown_mode_) {
    target = shown_;
    candidates = changed_cells(picture, shown_cells_);
    for (const int cell : candidates)
      target[slot(cell)] = look_from(looks, picture.cells[slot(cell)]);
  } else {
    candidates.resize(kCells);
    std::iota(candidates.begin(), candidates.end(), 0);
    for (std::size_t i = 0; i < target.size(); ++i) target[i] = look_from(looks, picture.cells[i]);
  }

  std::string batch;
  TerminalState start;
  if (valid_) {
    start.shown = shown_;
    start.pen = unpack(pen_);
    start.cursor = CursorPlace{cursor_row_, cursor_column_};
  } else {
    // Clear with the pen reset, so the screen outside the picture keeps the terminal's own
    // colours; cells that need an explicit colour are painted below.
    batch.append(kClearScreen);
    start.shown.fill(kClearedLook);
    start.pen = Style{};
    start.cursor = CursorPlace{};
  }

  // A cursor placed off the screen shows nowhere, as on the adapter.
  const bool cursor_on =
      picture.cursor_visible() && picture.cursor_row < kRows && picture.cursor_column < kColumns;
  if (!cursor_on && cursor_visible_ != 0) batch.append(kHideCursor);

  const Work work = find_work(target, start.shown, candidates);
  const auto finish_size = [&](const Painter& p) {
    return p.bytes().size() +
           (cursor_on ? p.move_size(picture.cursor_row, picture.cursor_column) : 0);
  };

  SgrPrices prices(features_.colour);
  Painter best(target, features_, prices, start);
  best.draw_cells(work.cells, nullptr);
  std::size_t best_size = finish_size(best);
  const auto consider = [&](Painter& candidate) {
    const std::size_t size = finish_size(candidate);
    if (size < best_size) {
      best_size = size;
      best = std::move(candidate);
    }
  };
  if (work.groups.size() > 1 && work.groups.size() <= kMaxGroupsToPermute) {
    std::vector<std::size_t> groups(work.groups.size());
    std::iota(groups.begin(), groups.end(), std::size_t{0});
    do {
      Painter candidate(target, features_, prices, start);
      draw_by_groups(candidate, work, groups);
      consider(candidate);
    } while (std::next_permutation(groups.begin(), groups.end()));
  }
  if (work.segments.size() > 1 && work.segments.size() <= kMaxNearestSegments) {
    Painter candidate(target, features_, prices, start);
    draw_nearest_first(candidate, work);
    consider(candidate);
  }

  if (cursor_on) best.move_to(picture.cursor_row, picture.cursor_column);
  batch.append(best.bytes());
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

  if (!batch.empty()) {
    if (features_.synchronized_update) out.append(kBeginUpdate);
    out.append(batch);
    if (features_.synchronized_update) out.append(kEndUpdate);
  }

  const TerminalState& end = best.state();
  shown_ = end.shown;
  shown_cells_ = picture.cells;
  shown_mode_ = picture.mode;
  pen_ = pack(end.pen);
  cursor_row_ = end.cursor.row;
  cursor_column_ = end.cursor.column;
  cursor_visible_ = cursor_on ? 1 : 0;
  valid_ = true;
}

}  // namespace wendril::terminal
