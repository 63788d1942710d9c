#include "plans.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "painter.h"

namespace wendril::terminal::drawing {
namespace {

constexpr std::size_t kRowMajorRank = 0;
constexpr std::size_t kNearestRank = SIZE_MAX - 1;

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

// least_change, remembered.
std::size_t least_change(const Frame& frame, Style from, Style to) {
  const std::uint32_t key = LeastChanges::key(from, to);
  std::size_t size = 0;
  if (frame.least_changes->find(key, size)) return size;
  size = least_change(frame.features->colour, from, to);
  frame.least_changes->keep(key, size);
  return size;
}

// A floor under what the row-major order costs, without drawing it: the glyphs it cannot do
// without, a change of pen wherever the style changes from one segment to the next, and the
// moves between segments, priced in full where the cursor's place is sure (after a plain
// segment that no run reaches into, the cursor stands just past it) and at a byte otherwise.
std::size_t row_major_floor(const Frame& frame, const Work& work, Style start_pen,
                            CursorPlace start_cursor) {
  const ColourDepth depth = frame.features->colour;
  std::size_t floor = 0;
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
    if (before.group != s.group)
      floor += least_change(frame, work.group_style(before.group), work.group_style(s.group));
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

// Calls `draw` with each segment of a group's pass in turn.
template <typename Draw>
void for_each_in_pass(const Work& work, std::span<const std::size_t> segs, bool upward, Draw draw) {
  if (!upward) {
    for (const std::size_t i : segs) {
      draw(work.segments[i]);
    }
    return;
  }
  std::size_t end = segs.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && work.segments[segs[begin - 1]].row == work.segments[segs[end - 1]].row)
      --begin;
    for (std::size_t i = begin; i < end; ++i) {
      draw(work.segments[segs[i]]);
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
    for_each_in_pass(work, segs, upward, [&](const Segment& s) { painter.draw_segment(s, next); });
  }
}

// Prices the orders of groups as draw_by_groups would draw them with an Estimate. Within a pass
// the pen stays, so what a pass costs after its first segment depends only on the group and the
// direction: that is worked out once, when first needed, and an order of groups adds only the
// way into each pass.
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
    std::size_t floor = glyphs_;
    // The least moves so far, with the last pass run down and up.
    std::array<std::size_t, 2> moves{};
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const std::size_t group = groups[k];
      if (k == 0) {
        if (drawn_key(start_pen) != work_->groups[group])
          floor += least_change(*frame_, canonical(start_pen), work_->group_style(group));
      } else {
        floor +=
            least_change(*frame_, work_->group_style(groups[k - 1]), work_->group_style(group));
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
    });
    pass.known = true;
    return pass;
  }

  const Frame* frame_;
  const Work* work_;
  std::size_t glyphs_ = 0;
  std::array<std::array<Rest, 2>, kMaxGroupsToPermute> rests_{};
  std::array<std::array<Pass, 2>, kMaxGroupsToPermute> passes_{};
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
    left[i] = Left{i, s.group, s.row, column, kPositionFloors[slot(s.row)][slot(column)]};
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

}  // namespace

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
  if (try_nearest && row_major_floor(frame, work, start_pen, start_cursor) <= best.size) {
    Estimate candidate(frame, work, start_pen, start_cursor);
    candidate.limit(best.size, true);
    draw_row_major(candidate, work);
    const std::size_t size = finish_size(candidate);
    if (best.beaten_by(size, kRowMajorRank))
      best = Choice{size, kRowMajorRank, Plan::kRowMajor, {}};
  }
  return best;
}

Painted paint_plan(const Frame& frame, const Work& work, Style start_pen, CursorPlace start_cursor,
                   const CursorPlace* final_cursor, const Choice& plan,
                   const std::array<std::size_t, kCells>& nearest_order, std::string& out,
                   const ApproachLog* replay, ApproachLog* record) {
  Painter painter(frame, work, start_pen, start_cursor, out, replay, record);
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

}  // namespace wendril::terminal::drawing
