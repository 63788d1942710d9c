// A software interrupt from real-mode code, with the 32-bit registers the way the code generator
// keeps them. DOS and the BIOS take and give back 16-bit registers; the upper halves go in as they
// are and come back as the service left them.
#pragma once

#include <cstdint>

namespace wendril::dos {

struct CpuRegs {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  // SI and DI go in as given, so that no service reads what an earlier calculation left there.
  std::uint32_t esi = 0, edi = 0;
  std::uint32_t flags = 0;  // FLAGS as the service returned them

  [[nodiscard]] bool carry() const { return (flags & 0x0001U) != 0; }
  [[nodiscard]] bool zero() const { return (flags & 0x0040U) != 0; }
  [[nodiscard]] std::uint16_t ax() const { return static_cast<std::uint16_t>(eax); }
};

// Runs `int Number` with AX, BX, CX, DX, SI and DI from `r` and DS = ES = the program's segment;
// AX to DX come back as the service left them. Services may change SI, DI, BP and ES (some BIOSes
// do): BP and ES are kept around the call.
template <std::uint8_t Number>
inline void interrupt(CpuRegs& r) {
  // Every register is taken: SI brings the flags back.
  std::uint32_t si_then_flags = r.esi;
  std::uint32_t di = r.edi;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "int %[number]\n\t"
      "popw %%es\n\t"
      "popl %%ebp\n\t"
      "pushfl\n\t"
      "popl %%esi"
      : "+a"(r.eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx), "+S"(si_then_flags), "+D"(di)
      : [number] "i"(Number)
      : "memory", "cc");
  r.flags = si_then_flags;
}

// A 16-bit store to and a load from segment:offset, leaving ES as the code generator expects it
// (equal to DS).
inline void far_store16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  const std::uint32_t address = offset;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "movw %w[value], %%es:(%[address])\n\t"
      "popw %%es"
      :
      : [segment] "r"(segment), [address] "r"(address), [value] "r"(value)
      : "memory");
}

inline std::uint16_t far_load16(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t address = offset;
  std::uint16_t value;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "movw %%es:(%[address]), %w[value]\n\t"
      "popw %%es"
      : [value] "=r"(value)
      : [segment] "r"(segment), [address] "r"(address)
      : "memory");
  return value;
}

inline std::uint8_t far_load8(std::uint16_t segment, std::uint16_t offset) {
  const std::uint16_t word = far_load16(segment, offset & 0xFFFEU);
  return static_cast<std::uint8_t>((offset & 1U) != 0 ? word >> 8 : word & 0xFFU);
}

// The segment the program runs in (CS = DS = ES = SS for a .COM).
inline std::uint16_t program_segment() {
  std::uint16_t segment;
  asm("movw %%ds, %w0" : "=r"(segment));
  return segment;
}

}  // namespace wendril::dos
