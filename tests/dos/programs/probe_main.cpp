// PROBE.COM (PROBE D: the departure probes): runs the BIOS and DOS probes on the PC it runs on and
// writes the registers after each call to PROBE.OUT (ten bytes a call: AL AH BL BH CL CH DL DH, ZF,
// whether the service sets ZF). The display at the end comes from the runtime's dump
// (WENDRIL_DUMP).
#include <cstddef>
#include <cstdint>

#include "probes.h"
#include "register_bytes.h"
#include "wendril/dos/files.h"
#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

namespace {

constexpr std::size_t kMaxRecords = 800;
constexpr std::size_t kRecordSize = 10;
std::uint8_t records[kMaxRecords * kRecordSize];
std::size_t recorded = 0;

class RealPc final : public wendril::probes::ProbeMachine {
 public:
  // The BIOS's own keystroke store (int 16h 05h, AT BIOSes from 1986): AL 1 when the buffer is
  // full.
  bool push_key(std::uint16_t word) override {
    wendril::dos::CpuRegs r;
    r.eax = 0x0500;
    r.ecx = word;
    wendril::dos::interrupt<0x16>(r);
    return (r.eax & 0xFFU) == 0;
  }
  void record(const char*, const wendril::pc::Regs& after, bool flags) override {
    if (recorded == kMaxRecords) return;
    std::uint8_t* at = records + recorded++ * kRecordSize;
    wendril::probes::put_registers(at, after);
    at[8] = after.zf ? 1 : 0;
    at[9] = flags ? 1 : 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  RealPc pc;
  // PROBE D: the probes where DOSBox departs from the PC.
  if (argc > 1 && (argv[1][0] == 'D' || argv[1][0] == 'd')) {
    wendril::probes::run_departure_probes(pc);
  } else {
    wendril::probes::run_probes(pc);
  }
  const int out = wendril::dos::create_file("PROBE.OUT");
  if (out < 0) return 2;
  wendril::dos::write_handle(out, records, recorded * kRecordSize);
  wendril::dos::close_handle(out);
  return 0;
}
