// A freshly powered-on headless PC for every test, and shorthands for the service calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/blank_picture.h"
#include "support/case_name.h"
#include "support/headless_fixture.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::pc::testing {

using wendril::test::blank_picture;
using wendril::test::CaseName;

using MachineTest = wendril::test::HeadlessPcTest;

class MonochromeMachineTest : public MachineTest {
 protected:
  std::uint8_t mode() const override { return 7; }
};

// A host that hands over all its keys at every call and records how the machine used it; its break
// handling returns, as a program's own break handler may.
class RecordingHost final : public Host {
 public:
  std::deque<std::uint16_t> keys;
  std::vector<bool> blocks;  // `block` of every service_keyboard call
  int discards = 0;
  int breaks = 0;

  void service_keyboard(KeyBuffer& buffer, bool block) override {
    blocks.push_back(block);
    while (!keys.empty() && !buffer.full()) {
      buffer.push(keys.front());
      keys.pop_front();
    }
    if (block && buffer.empty()) throw ScriptExhausted();
  }
  void discard_typeahead() override {
    ++discards;
    keys.clear();
  }
  void break_program() override { ++breaks; }
};

// Installs a RecordingHost on a freshly powered-on colour machine.
inline RecordingHost& install_recording() {
  auto recording = std::make_unique<RecordingHost>();
  RecordingHost& installed = *recording;
  install_host(std::move(recording));
  power_on(3);
  return installed;
}

inline Regs call10(Regs r) {
  int10(r);
  return r;
}
inline Regs call16(Regs r) {
  int16(r);
  return r;
}
inline Regs call21(Regs r) {
  int21(r);
  return r;
}

inline std::uint16_t cell_offset(int row, int column) {
  return static_cast<std::uint16_t>((row * 80 + column) * 2);
}

}  // namespace wendril::pc::testing
