// The BIOS and DOS probes: one sequence of service calls, with edge values, that runs on a real
// PC (PROBE.COM in DOSBox) and on the stand-in PC, so the two can be compared call by call. It
// calls only the machine interface, so the same source builds for both.
#pragma once

#include <cstdint>

#include "wendril/pc_services.h"

namespace wendril::probes {

// What differs between the two machines: how a key gets into the BIOS buffer, and where the
// registers after each call go.
class ProbeMachine {
 public:
  // Stores `word` in the keyboard buffer as the BIOS stores a key (scan code high, character low,
  // in the enhanced keyboard's storage form). Returns false when the buffer had no room.
  virtual bool push_key(std::uint16_t word) = 0;
  // The registers after the call named `name`; `flags` says whether the service sets the zero
  // flag (int 16h 01h and 11h, int 21h 0Ch with 06h); elsewhere it is whatever the service left.
  virtual void record(const char* name, const pc::Regs& after, bool flags) = 0;

 protected:
  ~ProbeMachine() = default;
};

// Runs the whole sequence. It starts by setting the state the rest relies on (cursor, shape,
// a blank screen), so it does not matter what the machine showed before; it ends with the cursor
// at (24, 1) and shape 6-7, so the display at the end can be compared as well.
void run_probes(ProbeMachine& machine);

// The calls where DOSBox departs from the PC, apart, so that the test can say what each machine
// does: a scroll by more lines than its window has (the PC blanks the window).
void run_departure_probes(ProbeMachine& machine);

}  // namespace wendril::probes
