// The mouse driver, int 33h, in text mode: the Microsoft mouse driver's register conventions, fed
// by the host's mouse reports. The text pointer is the driver's software one: the cell under it is
// changed in display memory, so the pointer shows wherever the display does.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "machine.h"

namespace wendril::pc {
namespace {

using detail::kMouseButtons;
using detail::machine;
using detail::MouseDriver;

// The virtual screen of an 80 x 25 text mode: 8 units a cell both ways.
constexpr int kCellUnits = 8;
constexpr int kVirtualWidth = detail::kScreenColumns * kCellUnits;
constexpr int kVirtualHeight = detail::kScreenRows * kCellUnits;
// In text modes the driver reports only the top-left of a cell.
constexpr std::uint16_t kTextGranularity = 0xFFF8;
// The default mickey-to-pixel ratios: 8 mickeys for 8 pixels across, 16 for 8 down.
constexpr int kMickeysPerCellAcross = 8;
constexpr int kMickeysPerCellDown = 16;
constexpr std::uint16_t kInstalled = 0xFFFF;
constexpr std::uint16_t kWheelSignature = 0x574D;  // 'WM', the wheel extension's answer
constexpr std::uint16_t kSoftwarePointer = 0;

MouseDriver& driver() { return machine().mouse; }

std::uint16_t reported(int coordinate) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(coordinate) & kTextGranularity);
}

int signed_word(std::uint16_t v) { return static_cast<std::int16_t>(v); }

int pointer_cell(const MouseDriver& d) {
  const int row = std::clamp(d.y / kCellUnits, 0, detail::kScreenRows - 1);
  const int column = std::clamp(d.x / kCellUnits, 0, detail::kScreenColumns - 1);
  return row * detail::kScreenColumns + column;
}

void erase_pointer() {
  MouseDriver& d = driver();
  if (!d.drawn) return;
  detail::set_screen_cell(d.drawn_cell, d.covered);
  d.drawn = false;
  detail::display_changed(detail::row_of_cell(static_cast<std::size_t>(d.drawn_cell)));
}

void draw_pointer() {
  MouseDriver& d = driver();
  if (d.drawn || d.show_counter != 0) return;
  d.drawn_cell = pointer_cell(d);
  d.covered = detail::screen_cell(d.drawn_cell);
  detail::set_screen_cell(d.drawn_cell,
                          static_cast<std::uint16_t>((d.covered & d.screen_mask) ^ d.cursor_mask));
  d.drawn = true;
  detail::display_changed(detail::row_of_cell(static_cast<std::size_t>(d.drawn_cell)));
}

// The pointer follows a move: drawn again only where it lands on another cell.
void pointer_moved() {
  const MouseDriver& d = driver();
  if (d.drawn && d.drawn_cell == pointer_cell(d)) return;
  erase_pointer();
  draw_pointer();
}

void hold_in_ranges(MouseDriver& d) {
  d.x = std::clamp(d.x, d.min_x, d.max_x);
  d.y = std::clamp(d.y, d.min_y, d.max_y);
}

void service_host() { host().service_mouse(machine().keys); }

// 00h: reset and status.
void reset(Regs& r) {
  erase_pointer();
  driver().reset_done = true;
  // Told first, so that a host that reports the mouse only to a program that asked starts now.
  service_host();
  MouseDriver& d = driver();
  const MouseDriver fresh;
  d.x = kVirtualWidth / 2;
  d.y = kVirtualHeight / 2;
  d.min_x = fresh.min_x;
  d.max_x = fresh.max_x;
  d.min_y = fresh.min_y;
  d.max_y = fresh.max_y;
  d.show_counter = fresh.show_counter;
  d.screen_mask = fresh.screen_mask;
  d.cursor_mask = fresh.cursor_mask;
  d.presses = {};
  d.releases = {};
  d.mickeys_x = d.mickeys_y = 0;
  d.wheel_on = false;
  d.wheel = 0;
  r.set_ax(kInstalled);
  r.set_bx(kMouseButtons);
}

// 01h: show the pointer.
void show(Regs&) {
  MouseDriver& d = driver();
  if (d.show_counter < 0) ++d.show_counter;
  draw_pointer();
}

// 02h: hide the pointer.
void hide(Regs&) {
  MouseDriver& d = driver();
  --d.show_counter;
  erase_pointer();
}

// 03h: position and buttons.
void position(Regs& r) {
  service_host();
  MouseDriver& d = driver();
  r.set_bx(d.buttons);
  if (d.wheel_on) {
    r.bh = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(d.wheel, -128, 127)));
    d.wheel = 0;
  }
  r.set_cx(reported(d.x));
  r.set_dx(reported(d.y));
}

// 04h: set the position.
void set_position(Regs& r) {
  MouseDriver& d = driver();
  d.x = signed_word(r.cx());
  d.y = signed_word(r.dx());
  hold_in_ranges(d);
  pointer_moved();
}

void button_data(Regs& r, std::array<detail::ButtonEvents, kMouseButtons>& events) {
  service_host();
  const std::uint16_t button = r.bx();
  r.set_ax(driver().buttons);
  if (button >= kMouseButtons) {
    r.set_bx(0);
    r.set_cx(0);
    r.set_dx(0);
    return;
  }
  detail::ButtonEvents& e = events[button];
  r.set_bx(e.count);
  r.set_cx(reported(e.x));
  r.set_dx(reported(e.y));
  e.count = 0;
}

// 05h and 06h: press and release data.
void press_data(Regs& r) { button_data(r, driver().presses); }
void release_data(Regs& r) { button_data(r, driver().releases); }

void set_range(Regs& r, int MouseDriver::*low, int MouseDriver::*high) {
  MouseDriver& d = driver();
  const int a = signed_word(r.cx());
  const int b = signed_word(r.dx());
  d.*low = std::min(a, b);
  d.*high = std::max(a, b);
  hold_in_ranges(d);
  pointer_moved();
}

// 07h and 08h: the horizontal and vertical ranges.
void horizontal_range(Regs& r) { set_range(r, &MouseDriver::min_x, &MouseDriver::max_x); }
void vertical_range(Regs& r) { set_range(r, &MouseDriver::min_y, &MouseDriver::max_y); }

// 0Ah: the text pointer. Only the software pointer is provided: the hardware one would take the
// program's own cursor.
void text_pointer(Regs& r) {
  if (r.bx() != kSoftwarePointer) return;
  const bool was_drawn = driver().drawn;
  erase_pointer();
  driver().screen_mask = r.cx();
  driver().cursor_mask = r.dx();
  if (was_drawn) draw_pointer();
}

// 0Bh: the motion counters.
void motion(Regs& r) {
  service_host();
  MouseDriver& d = driver();
  r.set_cx(d.mickeys_x);
  r.set_dx(d.mickeys_y);
  d.mickeys_x = d.mickeys_y = 0;
}

// 11h: the wheel extension (CuteMouse's WheelAPI): from now on 03h reports the wheel in BH.
void wheel_support(Regs& r) {
  driver().wheel_on = true;
  driver().wheel = 0;
  r.set_ax(kWheelSignature);
  r.set_cx(1);
}

struct Function {
  std::uint16_t number;
  void (*run)(Regs&);
};
constexpr std::array<Function, 12> kFunctions = {{
    {0x00, reset},
    {0x01, show},
    {0x02, hide},
    {0x03, position},
    {0x04, set_position},
    {0x05, press_data},
    {0x06, release_data},
    {0x07, horizontal_range},
    {0x08, vertical_range},
    {0x0A, text_pointer},
    {0x0B, motion},
    {0x11, wheel_support},
}};

void count_button(MouseDriver& d, std::uint8_t before, std::size_t button) {
  const auto bit = static_cast<std::uint8_t>(1U << button);
  if ((before & bit) == (d.buttons & bit)) return;
  detail::ButtonEvents& e = (d.buttons & bit) != 0 ? d.presses[button] : d.releases[button];
  ++e.count;
  e.x = d.x;
  e.y = d.y;
}

}  // namespace

void int33(Regs& r) {
  detail::ensure_host();
  if (!driver().loaded) return;
  const std::uint16_t number = r.ax();
  const auto function = std::find_if(kFunctions.begin(), kFunctions.end(),
                                     [&](const Function& f) { return f.number == number; });
  if (function != kFunctions.end()) function->run(r);
}

void feed_mouse(const MouseReport& report) {
  MouseDriver& d = driver();
  const int row = std::clamp(report.row, 0, detail::kScreenRows - 1);
  const int column = std::clamp(report.column, 0, detail::kScreenColumns - 1);
  if (d.reported) {
    d.mickeys_x = static_cast<std::uint16_t>(d.mickeys_x +
                                             (column - d.report_column) * kMickeysPerCellAcross);
    d.mickeys_y =
        static_cast<std::uint16_t>(d.mickeys_y + (row - d.report_row) * kMickeysPerCellDown);
  }
  if (!d.reported || row != d.report_row || column != d.report_column) {
    d.x = column * kCellUnits;
    d.y = row * kCellUnits;
    hold_in_ranges(d);
    pointer_moved();
  }
  d.reported = true;
  d.report_row = row;
  d.report_column = column;
  const std::uint8_t before = d.buttons;
  d.buttons = static_cast<std::uint8_t>(report.buttons & ((1U << kMouseButtons) - 1));
  for (std::size_t button = 0; button < kMouseButtons; ++button) count_button(d, before, button);
  d.wheel = std::clamp(d.wheel + report.wheel, -0x8000, 0x7FFF);
}

bool mouse_driver_reset() { return machine().mouse.reset_done; }

void load_mouse_driver(bool loaded) {
  if (!loaded) erase_pointer();
  driver().loaded = loaded;
}

}  // namespace wendril::pc
