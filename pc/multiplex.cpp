// int 2Fh, the multiplex interrupt: only the idle call a waiting program makes, 1680h, release the
// time slice. On the stand-in it is where the host waits for the world.
#include "machine.h"

namespace wendril::pc {
namespace {

constexpr std::uint16_t kReleaseTimeSlice = 0x1680;

}  // namespace

void int2f(Regs& r) {
  detail::ensure_host();
  if (r.ax() != kReleaseTimeSlice) return;
  host().wait_for_input(detail::machine().keys);
  r.al = 0;
}

}  // namespace wendril::pc
