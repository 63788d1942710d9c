// The machine interface on a real PC: the software interrupts and display memory stores that the
// adapter, the library's key input and the demo call go straight to the BIOS and DOS.
#include "wendril/dos/interrupt.h"
#include "wendril/pc_services.h"

namespace wendril::pc {
namespace {

dos::CpuRegs to_cpu(const Regs& r) {
  dos::CpuRegs cpu;
  cpu.eax = static_cast<std::uint32_t>(r.ah << 8 | r.al);
  cpu.ebx = static_cast<std::uint32_t>(r.bh << 8 | r.bl);
  cpu.ecx = static_cast<std::uint32_t>(r.ch << 8 | r.cl);
  cpu.edx = static_cast<std::uint32_t>(r.dh << 8 | r.dl);
  return cpu;
}

std::uint8_t low(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFU); }
std::uint8_t high(std::uint32_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFFU); }

void from_cpu(const dos::CpuRegs& cpu, Regs& r) {
  r.al = low(cpu.eax);
  r.ah = high(cpu.eax);
  r.bl = low(cpu.ebx);
  r.bh = high(cpu.ebx);
  r.cl = low(cpu.ecx);
  r.ch = high(cpu.ecx);
  r.dl = low(cpu.edx);
  r.dh = high(cpu.edx);
  r.zf = cpu.zero();
}

template <std::uint8_t Number>
void call(Regs& r) {
  dos::CpuRegs cpu = to_cpu(r);
  dos::interrupt<Number>(cpu);
  from_cpu(cpu, r);
}

}  // namespace

void int10(Regs& r) { call<0x10>(r); }
void int16(Regs& r) { call<0x16>(r); }
void int21(Regs& r) { call<0x21>(r); }
void int2f(Regs& r) { call<0x2F>(r); }

// Where no mouse driver was ever loaded the vector of int 33h may still be 0000:0000 (DOS before
// 3.0 leaves it so), and a call would run whatever lies at address 0: the call is made only through
// a vector that leads somewhere, and otherwise the registers stay, AX 0 from a reset: no mouse.
// A vector that leads to a bare IRET (what later DOS versions put there) leaves AX 0 by itself.
void int33(Regs& r) {
  constexpr std::uint16_t kVectorOffset = 0x33 * 4;
  if (dos::far_load16(0, kVectorOffset) == 0 && dos::far_load16(0, kVectorOffset + 2) == 0) return;
  call<0x33>(r);
}

void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  dos::far_store16(segment, offset, value);
}

void poke16_run(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* words,
                std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    dos::far_store16(segment, static_cast<std::uint16_t>(offset + 2U * i), words[i]);
  }
}

std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
  return dos::far_load16(segment, offset);
}

// The console was never taken from DOS.
void give_back_console() {}

}  // namespace wendril::pc
