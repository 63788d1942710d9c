// The pseudo-random numbers behind rand and srand: the GNU C library's generator (its default,
// an additive feedback generator of 31 words seeded by a linear congruential one), so that a
// program seeded alike draws the same numbers on DOS as on Linux.
#pragma once

#include <cstdint>

namespace wendril::dos {

class Random {
 public:
  Random() { seed(1); }
  void seed(std::uint32_t seed);
  // 0 to 2^31 - 1 (RAND_MAX).
  std::int32_t next();

 private:
  static constexpr int kWords = 34;
  std::uint32_t words_[kWords] = {};
  int at_ = 0;  // the word made last
};

}  // namespace wendril::dos
