/*
 * Reduces a frame's changes to a list of words that comes out the same when all of them, cursor
 * places included, move together. The first segment is the origin the other places are measured
 * from. The words are stored whole, not hashed, so equal shapes mean equal inputs.
 */
#include "plan_memory.h"

namespace wendril::terminal::drawing {
namespace {

// A place relative to (row, column), or where it is not known, a word no place gives.
std::uint32_t relative_place(CursorPlace place, int row, int column) {
  constexpr std::uint32_t kUnknown = 0xFFFFFFFFU;
  if (place.row < 0) return kUnknown;
  // Adding kRows keeps a place above the origin from going negative: two rows up gives kRows - 2.
  const auto dr = static_cast<std::uint32_t>(place.row - row + kRows);
  const auto dc =
      place.column < 0 ? 0xFFFFU : static_cast<std::uint32_t>(place.column - column + kColumns);
  return dr << 16U | dc;
}

}  // namespace

std::optional<Shape> shape_of(const Frame& frame, const Work& work, Style start_pen,
                              CursorPlace start_cursor, const CursorPlace* final_cursor) {
  // Shape::add checks no bounds: these limits keep the five fixed words, one per group and two per
  // segment within kMaxWords.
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
  // No final cursor asked for differs from one whose place is unknown.
  shape.add(final_cursor != nullptr ? relative_place(*final_cursor, row, column) : 0xFFFFFFFEU);
  for (std::size_t i = 0; i < work.segment_count; ++i) {
    const Segment& s = work.segments[i];
    const int first_column = s.first - s.row * kColumns;
    // A negative offset would spill into the higher fields, hence the bias.
    shape.add(static_cast<std::uint32_t>(s.row - row + kRows) << 24U |
              static_cast<std::uint32_t>(first_column - column + kColumns) << 16U |
              static_cast<std::uint32_t>(s.last - s.first) << 8U |
              static_cast<std::uint32_t>(s.group));
    shape.add(static_cast<std::uint32_t>(work.glyph_bytes[slot(s.last)]) << 1U |
              (erasable(frame.at(s.first)) ? 1U : 0U));
  }
  return shape;
}

}  // namespace wendril::terminal::drawing
