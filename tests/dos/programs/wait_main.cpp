// WAIT.COM: the runtime's waits on the PC, long enough for the AT BIOS wait service to be given a
// count of 65,536 microseconds or more (120 ms, then 1 s). Memory around the program is filled with
// a pattern first and checked after each wait: a wait must touch nothing. WAIT.OUT gets one line a
// wait: the milliseconds asked, those the clock saw pass, and whether the memory was untouched.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "wendril/dos/files.h"

namespace {

constexpr std::size_t kCanary = 24 * 1024;
std::uint8_t static_canary[4096];

std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 0x35); }

void fill(std::uint8_t* block, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) block[i] = pattern(i);
}

bool intact(const std::uint8_t* block, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (block[i] != pattern(i)) return false;
  }
  return true;
}

}  // namespace

int main() {
  auto* heap_canary = static_cast<std::uint8_t*>(::operator new(kCanary, std::nothrow));
  if (heap_canary == nullptr) return 2;
  const int out = wendril::dos::create_file("WAIT.OUT");
  if (out < 0) return 2;
  for (const long milliseconds : {120L, 1000L}) {
    fill(heap_canary, kCanary);
    fill(static_canary, sizeof static_canary);
    const timespec wanted{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    const auto start = std::chrono::steady_clock::now();
    const int result = nanosleep(&wanted, nullptr);
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const bool untouched =
        intact(heap_canary, kCanary) && intact(static_canary, sizeof static_canary);
    char line[80];
    const int n = std::snprintf(line, sizeof line, "%ld %ld %d %s\r\n", milliseconds,
                                static_cast<long>(passed.count()), result,
                                untouched ? "untouched" : "CHANGED");
    wendril::dos::write_handle(out, line, static_cast<std::size_t>(n));
  }
  wendril::dos::close_handle(out);
  return 0;
}
