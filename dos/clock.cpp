// Time on the PC: the BIOS counts timer ticks (18.2 a second) at 0040:006C, and the timer chip's
// channel 0 counts down between two ticks at 1,193,182 Hz. Together they give a monotonic clock
// with a resolution under a microsecond, behind std::chrono::steady_clock. Waits use the AT BIOS
// wait service (int 15h 86h), or watch the clock where a BIOS has none.
//
// The BIOS runs channel 0 as a square wave (mode 3), whose count runs down twice per tick, so a
// reading cannot say which half of the tick it is in; the start-up switches it to the rate
// generator (mode 2), which ticks at the same rate and counts down once, and exit puts mode 3 back.
#include <chrono>
#include <cstdint>
#include <ctime>

#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

namespace wendril::dos {
namespace {

constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerChannel0 = 0x40;
constexpr std::uint8_t kChannel0RateGenerator = 0x34;  // channel 0, low then high byte, mode 2
constexpr std::uint8_t kChannel0SquareWave = 0x36;     // the same, mode 3
constexpr std::uint8_t kLatchChannel0 = 0x00;
constexpr std::uint16_t kInterruptController = 0x20;
constexpr std::uint8_t kReadRequests = 0x0A;  // OCW3: the next read gives the request register

constexpr std::uint16_t kBiosData = 0x0040;
constexpr std::uint16_t kTickCount = 0x006C;
constexpr std::uint64_t kTicksPerDay = 0x1800B0;  // the BIOS count wraps at midnight

void out_byte(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %%al, %%dx" : : "a"(value), "d"(port));
}

std::uint8_t in_byte(std::uint16_t port) {
  std::uint8_t value;
  asm volatile("inb %%dx, %%al" : "=a"(value) : "d"(port));
  return value;
}

void program_channel0(std::uint8_t mode) {
  out_byte(kTimerControl, mode);
  out_byte(kTimerChannel0, 0);  // count 0: 65,536, the BIOS's 18.2 Hz
  out_byte(kTimerChannel0, 0);
}

std::uint64_t days_passed = 0;
std::uint32_t last_ticks = 0;
std::uint64_t last_reading = 0;

// Timer counts (1/1,193,182 s) since the BIOS started counting, taken with interrupts off so
// that the tick count and the chip's count belong together.
std::uint64_t timer_counts() {
  std::uint32_t saved_flags;
  asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(saved_flags));
  out_byte(kTimerControl, kLatchChannel0);
  const std::uint8_t low = in_byte(kTimerChannel0);
  const std::uint8_t high = in_byte(kTimerChannel0);
  std::uint32_t ticks = far_load16(kBiosData, kTickCount) |
                        static_cast<std::uint32_t>(far_load16(kBiosData, kTickCount + 2)) << 16;
  out_byte(kInterruptController, kReadRequests);
  const bool tick_pending = (in_byte(kInterruptController) & 0x01U) != 0;
  asm volatile("pushl %0\n\tpopfl" : : "r"(saved_flags) : "cc");

  const std::uint32_t count = static_cast<std::uint32_t>(high) << 8 | low;
  const std::uint32_t into_tick = (0x10000U - count) & 0xFFFFU;
  // The count has started again but the tick it ended is not counted yet.
  if (tick_pending && into_tick < 0x8000U) ++ticks;
  if (ticks < last_ticks) ++days_passed;
  last_ticks = ticks;
  const std::uint64_t reading = ((days_passed * kTicksPerDay + ticks) << 16) + into_tick;
  if (reading > last_reading) last_reading = reading;
  return last_reading;
}

std::uint64_t counts_to_nanoseconds(std::uint64_t counts) {
  // 838.0965 ns a count.
  return counts * 838U + counts * 96547U / 1000000U;
}

std::int64_t now_nanoseconds() {
  return static_cast<std::int64_t>(counts_to_nanoseconds(timer_counts()));
}

// The AT BIOS wait service takes the microseconds in CX:DX. DOSBox 0.74 goes on from it into the
// block move (87h) when CX is not 0, copying CX words between the addresses of the descriptor
// table at ES:SI. So a wait is asked for in pieces of under 65,536 microseconds (CX 0), and SI
// points at a table of zeroed descriptors all the same: should a BIOS still move, it moves nothing
// from address 0 onto itself.
constexpr std::uint32_t kLongestPiece = 0xFFFF;
const std::uint8_t kHarmlessMove[48] = {};

// Waits with the AT BIOS service, at most kLongestPiece; false where the BIOS has none or another
// wait is running.
bool bios_wait(std::uint32_t microseconds) {
  CpuRegs r;
  r.eax = 0x8600;
  r.ecx = 0;
  r.edx = microseconds > kLongestPiece ? kLongestPiece : microseconds;
  r.esi = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(kHarmlessMove));
  interrupt<0x15>(r);
  return !r.carry();
}

std::int64_t started_at = 0;

}  // namespace

void start_timer() {
  program_channel0(kChannel0RateGenerator);
  started_at = now_nanoseconds();
}

long long nanoseconds_since_start() { return now_nanoseconds() - started_at; }
void stop_timer() { program_channel0(kChannel0SquareWave); }

}  // namespace wendril::dos

namespace std::chrono {
inline namespace _V2 {

steady_clock::time_point steady_clock::now() noexcept {
  return time_point(duration(wendril::dos::now_nanoseconds()));
}

}  // namespace _V2
}  // namespace std::chrono

extern "C" int nanosleep(const timespec* requested, timespec* remaining) {
  if (requested == nullptr || requested->tv_nsec < 0 || requested->tv_nsec >= 1000000000L ||
      requested->tv_sec < 0) {
    return -1;
  }
  const std::int64_t wanted =
      static_cast<std::int64_t>(requested->tv_sec) * 1000000000LL + requested->tv_nsec;
  const std::int64_t until = wendril::dos::now_nanoseconds() + wanted;
  // The BIOS counts in its own steps (976 microseconds on an AT), so the clock has the last word:
  // the wait ends neither early nor much late.
  for (std::int64_t left = wanted; left > 0; left = until - wendril::dos::now_nanoseconds()) {
    const std::int64_t microseconds = left / 1000;
    if (microseconds == 0 ||
        !wendril::dos::bios_wait(static_cast<std::uint32_t>(
            microseconds > wendril::dos::kLongestPiece ? wendril::dos::kLongestPiece
                                                       : microseconds))) {
      while (wendril::dos::now_nanoseconds() < until) {
      }
      break;
    }
  }
  if (remaining != nullptr) *remaining = timespec{};
  return 0;
}
