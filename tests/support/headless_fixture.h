// The one fixture of the tests that run on the headless stand-in PC: every test on a PC just
// powered on in mode() (colour by default), with what the layer under test keeps from one test to
// the next put back first (reset_layer: nothing for the PC itself, the adapter's or the whole
// library's state above it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {

class HeadlessPcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_layer();
    host_ = &pc::install_headless(mode());
  }
  virtual void reset_layer() {}
  virtual std::uint8_t mode() const { return 3; }
  pc::HeadlessHost& keyboard() { return *host_; }

 private:
  pc::HeadlessHost* host_ = nullptr;
};

}  // namespace wendril::test
