// A fresh library on a freshly powered-on headless PC for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "wendril/adapter.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/screen.h"

namespace wendril::testing {

// Puts the library's and the adapter's state back to their initial values. Windows made by earlier
// tests stay allocated (the library never releases one) but are no longer reachable from its state.
inline void reset_library() {
  COLS = 80;
  LINES = 25;
  stdscr = curscr = newscr = pending_window = nullptr;
  input_mode = 0;
  pending_key = 0;
  video_segment = 0;
  video_columns = 80;
  cursor_on = 1;
  saved_shape = CursorShape{};
  kbd_pending_scan = 0;
}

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

}  // namespace wendril::testing
