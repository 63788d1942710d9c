// A fresh library on a freshly powered-on headless PC for every test (see headless_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "headless_fixture.h"
#include "library_reset.h"
#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::test {

// The cell that display memory holds at (row, column) of page 0 of the fitted adapter.
inline std::uint16_t display_cell(int row, int column) { return pc::snapshot().at(row, column); }

class HeadlessTest : public HeadlessPcTest {
 protected:
  void reset_layer() override { reset_library(); }
};

}  // namespace wendril::test
