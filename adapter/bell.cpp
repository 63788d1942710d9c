// vid_bell: the bell, the way a PC program rings it through the BIOS.
#include "wendril/adapter.h"
#include "wendril/pc_services.h"

namespace wendril {

void vid_bell() {
  constexpr std::uint8_t kTeletype = 0x0E;
  constexpr std::uint8_t kBell = 0x07;
  pc::Regs r;
  r.ah = kTeletype;
  r.al = kBell;
  r.bh = 0;
  pc::int10(r);
}

}  // namespace wendril
