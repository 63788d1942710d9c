#include "wendril/dos/random.h"

namespace wendril::dos {

// The words r[i] = r[i-3] + r[i-31] (mod 2^32) run on from 31 seeded words; the first 310 are
// thrown away, and each draw is the next word without its lowest bit. Only the last 34 words are
// kept, in a ring.
void Random::seed(std::uint32_t seed) {
  constexpr std::int64_t kModulus = 2147483647;
  std::int64_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
  words_[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < 31; ++i) {
    // 16807 x word mod 2^31 - 1, by Schrage's method, as the original computes it with its
    // signed 32-bit words.
    const std::int64_t high = word / 127773;
    const std::int64_t low = word % 127773;
    word = 16807 * low - 2836 * high;
    if (word < 0) word += kModulus;
    words_[i] = static_cast<std::uint32_t>(word);
  }
  for (int i = 31; i < kWords; ++i) words_[i] = words_[i - 31];
  at_ = kWords - 1;
  for (int i = 0; i < 310; ++i) next();
}

std::int32_t Random::next() {
  at_ = (at_ + 1) % kWords;
  const std::uint32_t word =
      words_[(at_ + kWords - 31) % kWords] + words_[(at_ + kWords - 3) % kWords];
  words_[at_] = word;
  return static_cast<std::int32_t>(word >> 1);
}

}  // namespace wendril::dos
