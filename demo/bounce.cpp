/*
 * Turns one draw into the box's next step, and paces steps from a deadline carried between calls.
 */
#include "bounce.h"

#include <algorithm>
#include <thread>

namespace wendril::demo {

std::int16_t adjust_step(std::int16_t step, std::uint16_t draw) {
  if ((draw & 1U) != 0) {
    // The remainder takes the sign of the step, as C's % does: -3 % 2 is -1.
    const int remainder = step % 2;
    return static_cast<std::int16_t>(remainder == 0 ? 1 : remainder);
  }
  // The product is an int, so 0x4000 doubles to 0x8000 and is clamped before narrowing.
  return static_cast<std::int16_t>(std::clamp(step * 2, -int{kMaxStep}, int{kMaxStep}));
}

StepPacer::Clock::time_point StepPacer::next_deadline(Clock::time_point now) {
  deadline_ += period_;
  // With period 10 and deadline_ just moved to 20, now = 29 keeps 20, while 30 restarts from 30.
  if (now - deadline_ >= period_) deadline_ = now;
  return deadline_;
}

void StepPacer::wait_for_next_step() {
  if (period_ <= std::chrono::nanoseconds::zero()) return;
  std::this_thread::sleep_until(next_deadline(Clock::now()));
}

}  // namespace wendril::demo
