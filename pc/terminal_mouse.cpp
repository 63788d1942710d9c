#include "terminal_mouse.h"

#include <array>

namespace wendril::pc::detail {
namespace {

// The terminal numbers the buttons left, middle, right; the driver's bits are left, right, middle.
constexpr std::array<std::uint8_t, 3> kDriverBits = {0x01, 0x04, 0x02};

}  // namespace

MouseReport TerminalMouse::to_driver(const terminal::MouseReport& report) {
  using Kind = terminal::MouseReport::Kind;
  const std::uint8_t bit = report.button < kDriverBits.size() ? kDriverBits[report.button] : 0;
  int wheel = 0;
  switch (report.kind) {
    case Kind::kPress:
      held_ = static_cast<std::uint8_t>(held_ | bit);
      break;
    case Kind::kRelease:
      held_ = static_cast<std::uint8_t>(held_ & ~bit);
      break;
    case Kind::kMotion:
      break;
    case Kind::kWheelUp:
      wheel = -1;
      break;
    case Kind::kWheelDown:
      wheel = 1;
      break;
  }
  return {.buttons = held_, .row = report.row, .column = report.column, .wheel = wheel};
}

}  // namespace wendril::pc::detail
