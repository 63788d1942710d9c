// The mouse driver's state (int 33h), part of the machine: where the pointer is, what the buttons
// did, the program's settings, and the pointer as drawn into display memory.
#pragma once

#include <array>
#include <cstdint>

namespace wendril::pc::detail {

inline constexpr int kMouseButtons = 3;

// Presses or releases of one button since the program last asked, and where the last one was.
struct ButtonEvents {
  std::uint16_t count = 0;
  int x = 0;
  int y = 0;
};

struct MouseDriver {
  bool loaded = true;       // int 33h answers
  bool reset_done = false;  // a program has reset the driver since power-on
  // The place on the virtual screen (640 x 200 in text mode), inside the ranges.
  int x = 320;
  int y = 100;
  int min_x = 0;
  int max_x = 639;
  int min_y = 0;
  int max_y = 199;
  int show_counter = -1;  // the pointer shows at 0
  std::uint16_t screen_mask = 0x77FF;
  std::uint16_t cursor_mask = 0x7700;
  std::uint8_t buttons = 0;  // held now, as the last report said
  std::array<ButtonEvents, kMouseButtons> presses{};
  std::array<ButtonEvents, kMouseButtons> releases{};
  // Motion since the program last asked, in mickeys; 16-bit counters that wrap, as the driver's.
  std::uint16_t mickeys_x = 0;
  std::uint16_t mickeys_y = 0;
  bool wheel_on = false;  // the wheel extension (11h) asked for since the last reset
  int wheel = 0;          // steps since the last 03h
  // The cell the last report named, for the motion of the next one.
  bool reported = false;
  int report_row = 0;
  int report_column = 0;
  // The pointer as drawn: the cell it covers (row * 80 + column) and what that cell held.
  bool drawn = false;
  int drawn_cell = 0;
  std::uint16_t covered = 0;
};

}  // namespace wendril::pc::detail
