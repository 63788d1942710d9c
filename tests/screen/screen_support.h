// Helpers shared by the screen library's state, window and refresh tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::test {

// The cell as the display shows it: an attribute with no colour bit gets foreground 7.
constexpr std::uint16_t displayed(Cell cell) {
  return (cell & 0x7700) == 0 ? static_cast<std::uint16_t>(cell | 0x0700) : cell;
}

// Names a parameterized case after the `name` field of its parameter.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// How the display was written: the output method handed to vid_select and the display fitted.
struct OutputSetup {
  const char* name;
  std::uint8_t mode;    // video mode: 3 colour, 7 monochrome
  std::int16_t method;  // vid_select: -1 direct, 0 BIOS
};
inline constexpr OutputSetup kOutputSetups[] = {
    {"direct_colour", 3, -1},
    {"bios_colour", 3, 0},
    {"direct_monochrome", 7, -1},
};

// The cells written to the display so far by the selected method: stores into display memory for
// direct output, character writes for BIOS output.
inline std::uint64_t cells_written(std::int16_t method) {
  return method == 0 ? pc::counters().bios_writes : pc::counters().cells_stored;
}

// Stores a cell into a window and records the change, as the output operations do.
inline void put(Window* win, int row, int column, Cell cell) {
  win->line[row][column] = cell;
  if ((win->flags & WF_TOUCHED) == 0) {
    const auto y = static_cast<std::int16_t>(row);
    const auto x = static_cast<std::int16_t>(column);
    touch_region(win, y, x, y, x);
  }
}

// Makes the `nth` allocation with the non-throwing operator new from now on fail (1: the next
// one); 0 lets every allocation succeed again. The library allocates windows only that way.
void fail_nothrow_allocation(int nth);
// Non-throwing allocations attempted since the program started.
[[nodiscard]] int nothrow_allocations();

// Disarms a pending allocation failure when a test leaves its scope.
struct AllocationFailure {
  explicit AllocationFailure(int nth) { fail_nothrow_allocation(nth); }
  ~AllocationFailure() { fail_nothrow_allocation(0); }
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace wendril::test
