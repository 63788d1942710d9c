// What the adapter's scrolls share: the attribute rule and the BIOS scroll of a rectangle.
#pragma once

#include <cstdint>

#include "pointer_aside.h"
#include "wendril/pc_services.h"

namespace wendril::detail {

// Attribute bits 0-2 are the foreground colour, 4-6 the background; bits 3 (intensity) and 7
// (blink) alone would show black on black, so such an attribute gets the light grey foreground.
inline constexpr std::uint8_t kColourBits = 0x77;
inline constexpr std::uint8_t kLightGrey = 0x07;

inline std::uint8_t shown_attribute(std::uint8_t attribute) {
  return (attribute & kColourBits) == 0 ? static_cast<std::uint8_t>(attribute | kLightGrey)
                                        : attribute;
}

inline std::uint8_t attribute_of(std::uint16_t cell) {
  return static_cast<std::uint8_t>(cell >> 8);
}

// A scroll or blank rectangle's corners as the BIOS takes them: the part above or left of the
// screen is cut off, and a corner past 255 is held at 255 (the BIOS clips it to the screen). False
// when nothing of the rectangle is left.
struct BiosRectangle {
  std::uint8_t top, left, bottom, right;
};
inline bool to_bios_rectangle(int top, int left, int bottom, int right, BiosRectangle& out) {
  auto hold = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 0xFF ? 0xFF : v)); };
  if (bottom < 0 || right < 0 || top > bottom || left > right || top > 0xFF || left > 0xFF) {
    return false;
  }
  out = {hold(top), hold(left), hold(bottom), hold(right)};
  return true;
}

// int 10h `function` (06h up, 07h down) by `lines` (0 blanks the rectangle), the rows that come
// free filled with the attribute of `attr` after the attribute rule; the mouse pointer taken aside
// meanwhile.
inline void bios_scroll(std::uint8_t function, std::uint8_t lines, std::uint16_t attr, int top,
                        int left, int bottom, int right) {
  BiosRectangle rect{};
  if (!to_bios_rectangle(top, left, bottom, right, rect)) return;
  pc::Regs r;
  r.ah = function;
  r.al = lines;
  r.bh = shown_attribute(attribute_of(attr));
  r.ch = rect.top;
  r.cl = rect.left;
  r.dh = rect.bottom;
  r.dl = rect.right;
  pointer_aside(kHidePointer);
  pc::int10(r);
  pointer_aside(kShowPointer);
}

}  // namespace wendril::detail
