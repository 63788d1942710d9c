// MOUSE.COM: runs the mouse driver probes on the PC it runs on and writes the registers after each
// call to MOUSE.OUT (eight bytes a call: AL AH BL BH CL CH DL DH). Before each of the user's steps
// it makes the file STEPn (n the step's number, from 0), and waits until the driver has what the
// user did: the buttons held and the pointer still for a quarter of a second (for the hello, a
// release of the left button, and its press taken); ten seconds at most, then the records show
// what went wrong.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "mouse_probes.h"
#include "register_bytes.h"
#include "wendril/dos/files.h"
#include "wendril/dos/interrupt.h"

namespace {

constexpr std::size_t kMaxRecords = 200;
constexpr std::size_t kRecordSize = wendril::probes::kRegisterBytes;
std::uint8_t records[kMaxRecords * kRecordSize];
std::size_t recorded = 0;

// The BIOS's tick count, 18.2 a second.
std::uint16_t ticks() { return wendril::dos::far_load16(0x40, 0x6C); }
constexpr std::uint16_t kStepTicks = 182;
constexpr std::uint16_t kStillTicks = 5;

class RealPc final : public wendril::probes::MouseProbeMachine {
 public:
  void user(int index, const wendril::probes::MouseStep& step) override {
    char name[12];
    std::snprintf(name, sizeof name, "STEP%d", index);
    const int handle = wendril::dos::create_file(name);
    if (handle >= 0) wendril::dos::close_handle(handle);
    const std::uint16_t start = ticks();
    std::uint16_t still_since = start;
    wendril::pc::Regs last;
    while (static_cast<std::uint16_t>(ticks() - start) <= kStepTicks) {
      wendril::pc::Regs r;
      r.set_ax(step.hello ? 0x06 : 0x03);
      wendril::pc::int33(r);
      if (step.hello) {
        if (r.bx() == 0) continue;
        // The hello's press is no part of what the probes count.
        wendril::pc::Regs press;
        press.set_ax(0x05);
        wendril::pc::int33(press);
        break;
      }
      if ((r.bl & 7) != step.buttons || r.cx() != last.cx() || r.dx() != last.dx()) {
        still_since = ticks();
        last = r;
        continue;
      }
      if (static_cast<std::uint16_t>(ticks() - still_since) >= kStillTicks) break;
    }
  }
  void record(const char*, const wendril::pc::Regs& after) override {
    if (recorded == kMaxRecords) return;
    wendril::probes::put_registers(records + recorded++ * kRecordSize, after);
  }
};

}  // namespace

int main() {
  RealPc pc;
  wendril::probes::run_mouse_probes(pc);
  // The driver is left as a program leaves it: reset, the pointer hidden.
  wendril::pc::Regs reset;
  wendril::pc::int33(reset);
  const int out = wendril::dos::create_file("MOUSE.OUT");
  if (out < 0) return 2;
  wendril::dos::write_handle(out, records, recorded * kRecordSize);
  wendril::dos::close_handle(out);
  return 0;
}
