// A host for tests and benchmarks: keys are pushed by the test as BIOS words, nothing is shown, and
// the test reads the display back from the machine (pc::snapshot, pc::counters).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "wendril/pc.h"

namespace wendril::pc {

// Thrown when the program waits for a key and the script has none left, so that a test fails at
// once instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted()
      : std::runtime_error("headless PC: the program waits for a key, none is left") {}
};

// Thrown by the break handling (Ctrl-C read through DOS), where a real program would end.
class ProgramBreak : public std::runtime_error {
 public:
  ProgramBreak() : std::runtime_error("headless PC: Ctrl-C ended the program") {}
};

class HeadlessHost final : public Host {
 public:
  // Keys the user will type, as a 101-key keyboard's BIOS stores them (scan code high, character
  // low; grey keys with character 0xE0), in order. They reach the BIOS buffer while it has room;
  // the ones that find it full wait in the host, none is dropped.
  void type(std::uint16_t word) { script_.push_back({word, typed_after_}); }
  void type(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t w : words) type(w);
  }
  // The keys typed from now on come only after the program has made `queries` more keyboard
  // service calls (a user who waits before pressing them). A program that blocks for a key before
  // then gets the next one at once: time passes while it waits, and the keys typed with it (up
  // to the next pause) come with it. pause(0) changes nothing.
  void pause(std::uint64_t queries) { typed_after_ = std::max(typed_after_, clock_) + queries; }
  [[nodiscard]] std::size_t keys_left() const { return script_.size(); }
  // How often the machine asked this host for keys.
  [[nodiscard]] std::uint64_t queries() const { return queries_; }

  // Moves the keys whose time has come into the buffer; throws ScriptExhausted when the program
  // would wait (`block`, empty buffer) and no key is left.
  void service_keyboard(KeyBuffer& buffer, bool block) override;
  // Drops the keys whose time has come but that are still here (the buffer was full); the keys of
  // later pauses stay.
  void discard_typeahead() override;
  void break_program() override { throw ProgramBreak(); }

 private:
  struct Typed {
    std::uint16_t word;
    std::uint64_t after_query;
  };
  std::deque<Typed> script_;
  std::uint64_t typed_after_ = 0;
  std::uint64_t queries_ = 0;
  // Service calls that have passed, moved on when a waiting program gets a key early. A key comes
  // in the first call that starts with clock_ >= its after_query.
  std::uint64_t clock_ = 0;
};

// Installs a fresh headless host on a freshly powered-on machine and returns it (owned by the
// machine). For a test's set-up.
HeadlessHost& install_headless(std::uint8_t mode = 3);

}  // namespace wendril::pc
