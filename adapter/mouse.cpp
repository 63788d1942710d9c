// The mouse over the mouse driver's software interrupt, int 33h, in screen cells, and the idle
// call of a program that waits for the keyboard or the mouse.
#include <cstdint>

#include "pointer_aside.h"
#include "wendril/adapter.h"
#include "wendril/pc_services.h"

namespace wendril {
namespace {

// Driver function numbers (AX).
constexpr std::uint16_t kReset = 0x00;
constexpr std::uint16_t kShow = 0x01;
constexpr std::uint16_t kHide = 0x02;
constexpr std::uint16_t kState = 0x03;
constexpr std::uint16_t kPressData = 0x05;
constexpr std::uint16_t kReleaseData = 0x06;
constexpr std::uint16_t kWheelSupport = 0x11;
constexpr std::uint16_t kInstalled = 0xFFFF;
constexpr std::uint16_t kReleaseTimeSlice = 0x1680;  // int 2Fh

// The driver's virtual screen has 8 units to a cell in 80 x 25 text mode.
constexpr int kCellUnits = 8;

std::int16_t cell_of(std::uint16_t coordinate) {
  return static_cast<std::int16_t>(static_cast<std::int16_t>(coordinate) / kCellUnits);
}

pc::Regs call(std::uint16_t function, std::uint16_t bx = 0) {
  pc::Regs r;
  r.set_ax(function);
  r.set_bx(bx);
  pc::int33(r);
  return r;
}

void pointer_call(std::uint16_t function) { call(function); }

MouseButtonData button_data(std::uint16_t function, std::uint16_t button) {
  const pc::Regs r = call(function, button);
  return {r.ax(), r.bx(), cell_of(r.dx()), cell_of(r.cx())};
}

}  // namespace

std::int16_t mou_reset() {
  const pc::Regs r = call(kReset);
  mou_level = -1;
  if (r.ax() != kInstalled) return 0;
  detail::pointer_call = pointer_call;
  call(kWheelSupport);
  // FFFFh is how some drivers say two; 0, "other than two", says too little to count on more.
  const std::uint16_t buttons = r.bx();
  return static_cast<std::int16_t>(buttons == 0 || buttons == 0xFFFF ? 2 : buttons);
}

void mou_show() {
  if (mou_level < 0) ++mou_level;
  call(kShow);
}

void mou_hide() {
  --mou_level;
  call(kHide);
}

MouseState mou_state() {
  const pc::Regs r = call(kState);
  return {r.bl, cell_of(r.dx()), cell_of(r.cx()), static_cast<std::int8_t>(r.bh)};
}

MouseButtonData mou_presses(std::uint16_t button) { return button_data(kPressData, button); }

MouseButtonData mou_releases(std::uint16_t button) { return button_data(kReleaseData, button); }

void kbd_idle() {
  pc::Regs r;
  r.set_ax(kReleaseTimeSlice);
  pc::int2f(r);
}

}  // namespace wendril
