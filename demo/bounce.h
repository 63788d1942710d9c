// The bouncing box's arithmetic: the pseudo-random draws and the change of a step at a reflection,
// and the pacing of the steps.
#pragma once

#include <chrono>
#include <cstdint>

namespace wendril::demo {

// The C library's generator that the demo has always used, never seeded: a 32-bit state from 1;
// each draw sets state = state x 22695477 + 1 (mod 2^32) and yields bits 16 to 30. Written out here
// rather than taken from std::rand, whose sequence differs between C libraries, so that the random
// bounce takes the same path everywhere.
class BounceRandom {
 public:
  std::uint16_t draw() {
    state_ = state_ * kMultiplier + 1U;
    return static_cast<std::uint16_t>((state_ >> 16) & 0x7FFFU);
  }

 private:
  static constexpr std::uint32_t kMultiplier = 22695477U;
  std::uint32_t state_ = 1;
};

// Doubling stops at this magnitude: steps are powers of two, and one more doubling would leave 16
// bits. A step longer than the screen is refused by mvwin whatever its size, so a step held here
// moves the box exactly as an ever larger one would (every move on that axis is refused and
// reflected), the draws are taken as before, and a box position plus a step always fits in 16
// bits.
inline constexpr std::int16_t kMaxStep = 0x4000;

// The step after a reflection in random mode, from one draw: an odd draw makes it 1 with the sign
// of an odd step, +1 for an even one; an even draw doubles it, to at most kMaxStep either way.
[[nodiscard]] std::int16_t adjust_step(std::int16_t step, std::uint16_t draw);

// Paces steps to one per period on a monotonic clock. Each step's deadline is the previous one
// plus the period, so a slow step is made up by a shorter wait after it; a run that has fallen a
// whole period behind starts counting again from now instead of rushing through the missed steps.
class StepPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The first step is due one period after `start`. A zero period never waits.
  StepPacer(std::chrono::nanoseconds period, Clock::time_point start)
      : period_(period), deadline_(start) {}

  // The time until which to wait after a step that was done at `now`.
  [[nodiscard]] Clock::time_point next_deadline(Clock::time_point now);

  // Waits for the next step's deadline on the steady clock (returns at once with a zero period).
  void wait_for_next_step();

 private:
  std::chrono::nanoseconds period_;
  Clock::time_point deadline_;
};

}  // namespace wendril::demo
