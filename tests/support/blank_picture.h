// The picture every cell of which is `cell` (a blank in light grey on black by default), with the
// cursor's lines of a machine just powered on in `mode`: the start of most pictures built in tests,
// and the whole display to compare against after a reset.
#pragma once

#include <cstdint>

#include "wendril/terminal/picture.h"

namespace wendril::test {

inline terminal::Picture blank_picture(std::uint8_t mode = terminal::kModeColour,
                                       std::uint16_t cell = 0x0720) {
  terminal::Picture picture;
  picture.cells.fill(cell);
  picture.mode = mode;
  // The BIOS's underline: the cell's last two scan lines but one (14 lines on the monochrome
  // display, 8 in colour).
  picture.cursor_start = mode == terminal::kModeMonochrome ? 11 : 6;
  picture.cursor_end = mode == terminal::kModeMonochrome ? 12 : 7;
  return picture;
}

}  // namespace wendril::test
