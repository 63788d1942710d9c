// The bounce's arithmetic on its own: the generator, the step adjustment and the pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "bounce.h"

namespace wendril::demo {
namespace {

// The generator's sequence from its unseeded state 1.
TEST(BounceRandom, GivesTheUnseededSequence) {
  constexpr std::uint16_t kFirstDraws[] = {346,   130,  10982, 1090,  11656, 7117,
                                           17595, 6415, 22948, 31126, 9004,  14558};
  BounceRandom random;
  for (std::uint16_t expected : kFirstDraws) EXPECT_EQ(random.draw(), expected);
}

struct AdjustCase {
  std::int16_t step;
  std::uint16_t draw;
  std::int16_t expected;
};

// An odd draw keeps the remainder of step / 2 with the step's sign, or +1 where it is 0; an even
// draw doubles the step, up to the bound.
TEST(AdjustStep, ShrinksOnOddDrawsAndDoublesOnEvenOnes) {
  constexpr AdjustCase kCases[] = {
      {1, 7117, 1},
      {-1, 7117, -1},
      {3, 1, 1},
      {-3, 1, -1},
      {2, 1, 1},
      {-2, 1, 1},
      {-32, 17595, 1},
      {0x4000, 1, 1},
      {1, 346, 2},
      {-1, 346, -2},
      {-2, 0, -4},
      {12, 2, 24},
      {0x2000, 0, 0x4000},
      {-0x2000, 0, -0x4000},
      // Doubling stops at kMaxStep: one more would not fit in 16 bits.
      {0x4000, 0, 0x4000},
      {-0x4000, 0, -0x4000},
      {0x3000, 0, 0x4000},
  };
  for (const AdjustCase& c : kCases) {
    EXPECT_EQ(adjust_step(c.step, c.draw), c.expected) << c.step << " with draw " << c.draw;
  }
}

// However long the doubling goes on (each time negated, as at a reflection), the step keeps the
// sign it should have and never becomes 0, which would stop the box on that axis for good.
TEST(AdjustStep, RepeatedDoublingKeepsItsSignAndSize) {
  for (std::int16_t start : {std::int16_t{1}, std::int16_t{-1}, std::int16_t{3}}) {
    std::int16_t step = start;
    for (int i = 0; i < 40; ++i) {
      step = adjust_step(static_cast<std::int16_t>(-step), 0);
      ASSERT_NE(step, 0);
      ASSERT_LE(step, kMaxStep);
      ASSERT_GE(step, -kMaxStep);
      ASSERT_EQ(step > 0, i % 2 == 0 ? start < 0 : start > 0) << "after " << i + 1;
    }
  }
}

using std::chrono::milliseconds;
using Clock = StepPacer::Clock;

// Deadlines advance by the period from the start; a step that finishes late shortens the wait
// after it, and one that is a whole period or more behind starts counting again from now.
TEST(StepPacer, KeepsASteadyRateWithoutBursts) {
  const Clock::time_point t0{};
  StepPacer pacer(milliseconds(10), t0);
  struct Step {
    int done_at_ms;
    int wait_until_ms;
  };
  constexpr Step kSteps[] = {
      {1, 10},   // early: wait for the first deadline
      {11, 20},  // on time
      {24, 30},  // a slow step: the shorter wait keeps the rate
      {31, 40},
      {55, 50},  // late by less than a period: no wait now, and the next deadline stands
      {57, 60},
      {95, 95},  // far behind: go on at once, and count from here
      {96, 105},
      {135, 135},  // a whole period behind counts as far
      {136, 145},
  };
  for (const Step& s : kSteps) {
    EXPECT_EQ(pacer.next_deadline(t0 + milliseconds(s.done_at_ms)),
              t0 + milliseconds(s.wait_until_ms))
        << "step done at " << s.done_at_ms << " ms";
  }
}

}  // namespace
}  // namespace wendril::demo
