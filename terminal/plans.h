// The orders of drawing a frame: each is priced, the cheapest is chosen and painted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame.h"

namespace wendril::terminal::drawing {

// Plans whose cost grows with the square of the pieces run only below these sizes.
constexpr std::size_t kMaxGroupsToPermute = 4;
constexpr std::size_t kMaxNearestSegments = 160;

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

// Where a frame's drawing left the terminal's pen and cursor.
struct Painted {
  Style pen;
  CursorPlace cursor;
};

// Prices the orders of drawing a frame and returns the cheapest; a nearest-first order goes to
// `nearest_order`.
Choice choose_plan(const Frame& frame, const Work& work, Style start_pen, CursorPlace start_cursor,
                   const CursorPlace* final_cursor, std::array<std::size_t, kCells>& nearest_order);

// Paints a frame to `out` as `plan` orders it, ending with the cursor at `final_cursor` where
// given; the approaches are taken from `replay` where they fit, and logged to `record`.
Painted paint_plan(const Frame& frame, const Work& work, Style start_pen, CursorPlace start_cursor,
                   const CursorPlace* final_cursor, const Choice& plan,
                   const std::array<std::size_t, kCells>& nearest_order, std::string& out,
                   const ApproachLog* replay = nullptr, ApproachLog* record = nullptr);

}  // namespace wendril::terminal::drawing
