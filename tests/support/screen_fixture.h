// A fresh library on a freshly powered-on headless PC for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "library_reset.h"
#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::test {

// The cell that display memory holds at (row, column) of page 0 of the fitted adapter.
inline std::uint16_t display_cell(int row, int column) { return pc::snapshot().at(row, column); }

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_library();
    host_ = &pc::install_headless(mode());
  }
  virtual std::uint8_t mode() const { return 3; }
  pc::HeadlessHost& keyboard() { return *host_; }

 private:
  pc::HeadlessHost* host_ = nullptr;
};

}  // namespace wendril::test
