// Waiting in tests for what should happen: one patience for every wait, long enough for a
// sanitizer build on a busy machine (a wait ends as soon as what it waits for holds, so only a
// failing test waits it out), and one way of waiting.
#pragma once

#include <chrono>
#include <thread>
#include <utility>

namespace wendril::test {

inline constexpr std::chrono::milliseconds kPatience{10000};

// Asks `condition` until it holds, every `interval`, for `patience` at the most; whether it held.
// It is asked once more when the time is up, so a condition that holds at the end counts.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds patience = kPatience,
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (std::forward<Condition>(condition)()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace wendril::test
