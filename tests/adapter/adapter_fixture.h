// The adapter at its initial state on a freshly powered-on headless PC, with a store log running.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/adapter_reset.h"
#include "support/blank_picture.h"
#include "support/case_name.h"
#include "support/headless_fixture.h"
#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {

// A fresh adapter on a freshly powered-on PC, with the cells it stores logged.
class AdapterTest : public HeadlessPcTest {
 protected:
  void SetUp() override {
    HeadlessPcTest::SetUp();
    pc::set_store_log(&log_);
  }
  void TearDown() override { pc::set_store_log(nullptr); }
  void reset_layer() override { reset_adapter(); }
  std::vector<pc::StoreEvent>& log() { return log_; }

 private:
  std::vector<pc::StoreEvent> log_;
};

class MonochromeAdapterTest : public AdapterTest {
 protected:
  std::uint8_t mode() const override { return 7; }
};

}  // namespace wendril::test
