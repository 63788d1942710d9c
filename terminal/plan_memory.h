// The orders of drawing chosen for recent frames, by the shape of their changes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame.h"
#include "plans.h"

namespace wendril::terminal::drawing {

// The shape of a frame's changes, as far as the prices of its plans depend on them: every
// segment's place relative to the first, its length, style and glyph bytes and whether it starts
// with a blank, and the pens and cursor places at both ends, relative too. Two frames of one
// shape differ in where they are and in what lies around the changes: the order of drawing
// chosen for one serves the other, and the approaches that wrote through cells around them are
// taken again only where those cells still fit (see ApproachLog).
struct Shape {
  static constexpr std::size_t kMaxSegments = 32;
  static constexpr std::size_t kMaxWords = 8 + kMaxGroupsToPermute + 2 * kMaxSegments;
  std::size_t size = 0;
  std::array<std::uint32_t, kMaxWords> words;

  void add(std::uint32_t word) { words[size++] = word; }
  friend bool operator==(const Shape& a, const Shape& b) {
    return a.size == b.size &&
           std::equal(a.words.begin(), a.words.begin() + static_cast<std::ptrdiff_t>(a.size),
                      b.words.begin());
  }
};

// The shape of the frame, where it has one (few enough segments, and groups).
std::optional<Shape> shape_of(const Frame& frame, const Work& work, Style start_pen,
                              CursorPlace start_cursor, const CursorPlace* final_cursor);

}  // namespace wendril::terminal::drawing

namespace wendril::terminal {

// The plans chosen for the last few shapes of frame.
struct PlanMemory {
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    drawing::Shape shape;
    drawing::Choice choice;
    std::array<std::uint8_t, drawing::Shape::kMaxSegments> nearest_order;
    drawing::ApproachLog approaches;  // as the plan was painted
  };
  std::array<Entry, kEntries> entries;
  std::size_t count = 0;
  std::size_t next = 0;  // the entry replaced next

  [[nodiscard]] const Entry* find(const drawing::Shape& shape) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (entries[i].shape == shape) return &entries[i];
    }
    return nullptr;
  }
  // The entry, its approaches still to be logged.
  Entry& keep(const drawing::Shape& shape, const drawing::Choice& choice,
              const std::array<std::size_t, kCells>& nearest_order, std::size_t segments) {
    Entry& entry = entries[next];
    next = (next + 1) % kEntries;
    count = std::min(count + 1, kEntries);
    entry.shape = shape;
    entry.choice = choice;
    for (std::size_t k = 0; k < segments; ++k)
      entry.nearest_order[k] = static_cast<std::uint8_t>(nearest_order[k]);
    entry.approaches = drawing::ApproachLog{};
    return entry;
  }
};

// What a presenter keeps between frames to decide faster.
struct PresenterMemory {
  PlanMemory plans;
  drawing::PenChoices pen_choices;
  drawing::Approaches approaches;
  drawing::LeastChanges least_changes;
};

}  // namespace wendril::terminal
