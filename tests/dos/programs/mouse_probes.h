// The mouse driver probes: one sequence of int 33h calls, with a user who moves the mouse and
// presses its buttons between them, that runs on a real PC (MOUSE.COM in DOSBox, the user played
// with xdotool) and on the stand-in PC (the user's moves given as mouse reports), so the two can be
// compared call by call. It calls only the machine interface, so the same source builds for both.
#pragma once

#include <cstdint>

#include "wendril/pc_services.h"

namespace wendril::probes {

// What the user does: moves the mouse from the cell it is on to (`row`, `column`), a cell at a
// time (or leaves it where it is, `move` false), with `buttons` held (bit 0 left, 1 right, 2
// middle). A real mouse moves the pointer by how far it goes, which is not exactly a cell a cell:
// after each step the probes record where the pointer landed (03h), and the stand-in is given
// those cells. The first step is the user's hello: a click that makes DOSBox take the mouse,
// before the probes start.
struct MouseStep {
  bool hello;
  bool move;
  int row, column;
  std::uint8_t buttons;
};

// The name of the record made after every step but the hello: where the pointer landed.
inline constexpr const char* kLanded = "03h where the user's step landed";

class MouseProbeMachine {
 public:
  // The user does `step`, the `index`th; returns once the driver has it.
  virtual void user(int index, const MouseStep& step) = 0;
  // The registers after the call named `name`.
  virtual void record(const char* name, const pc::Regs& after) = 0;

 protected:
  ~MouseProbeMachine() = default;
};

void run_mouse_probes(MouseProbeMachine& machine);

}  // namespace wendril::probes
