// The adapter at its initial state on a freshly powered-on headless PC, with a store log running.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/adapter_reset.h"
#include "support/blank_picture.h"
#include "support/case_name.h"
#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_adapter();
    host_ = &pc::install_headless(mode());
    pc::set_store_log(&log_);
  }
  void TearDown() override { pc::set_store_log(nullptr); }
  virtual std::uint8_t mode() const { return 3; }
  pc::HeadlessHost& keyboard() { return *host_; }
  std::vector<pc::StoreEvent>& log() { return log_; }

 private:
  pc::HeadlessHost* host_ = nullptr;
  std::vector<pc::StoreEvent> log_;
};

class MonochromeAdapterTest : public AdapterTest {
 protected:
  std::uint8_t mode() const override { return 7; }
};

}  // namespace wendril::test
