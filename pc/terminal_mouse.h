// The terminal's mouse reports as the mouse driver takes them: the terminal says what changed
// (this button went down, that one up, the pointer moved, the wheel turned), the driver wants
// what is held now and where.
#pragma once

#include <cstdint>

#include "wendril/pc.h"
#include "wendril/terminal/key_decoder.h"

namespace wendril::pc::detail {

class TerminalMouse {
 public:
  // The driver's report for the terminal's `report`, the buttons held kept from one to the next.
  [[nodiscard]] MouseReport to_driver(const terminal::MouseReport& report);

 private:
  std::uint8_t held_ = 0;
};

}  // namespace wendril::pc::detail
