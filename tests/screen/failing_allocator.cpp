// Replaces the non-throwing global operator new so that tests can make one allocation fail. The
// replacements hand every other request to the ordinary operator new, so memory still comes from
// (and goes back to) the usual allocator, sanitizer builds included.
#include <cstddef>
#include <new>

#include "screen_support.h"

namespace {

int fail_countdown = 0;  // 0: disarmed; n: the n-th non-throwing allocation from now fails
int attempts = 0;

bool this_allocation_fails() {
  ++attempts;
  if (fail_countdown == 0) return false;
  return --fail_countdown == 0;
}

}  // namespace

namespace wendril::test {

void fail_nothrow_allocation(int nth) { fail_countdown = nth; }
int nothrow_allocations() { return attempts; }

}  // namespace wendril::test

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (this_allocation_fails()) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (this_allocation_fails()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
