// The registers a probe program writes for each call, in the order both sides of a comparison
// read them: AL AH BL BH CL CH DL DH, eight bytes.
#pragma once

#include <cstdint>

#include "wendril/pc_services.h"

namespace wendril::probes {

inline constexpr unsigned kRegisterBytes = 8;

inline void put_registers(std::uint8_t* at, const pc::Regs& r) {
  const std::uint8_t bytes[kRegisterBytes] = {r.al, r.ah, r.bl, r.bh, r.cl, r.ch, r.dl, r.dh};
  for (unsigned i = 0; i < kRegisterBytes; ++i) at[i] = bytes[i];
}

inline pc::Regs registers_from(const std::uint8_t* at) {
  pc::Regs r;
  r.al = at[0];
  r.ah = at[1];
  r.bl = at[2];
  r.bh = at[3];
  r.cl = at[4];
  r.ch = at[5];
  r.dl = at[6];
  r.dh = at[7];
  return r;
}

}  // namespace wendril::probes
