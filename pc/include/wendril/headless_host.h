// A host for tests and benchmarks: keys are pushed by the test as BIOS words (wendril/key_words.h
// names them) or typed as text, nothing is shown, and the test reads the display back from the
// machine (pc::snapshot, display_text, pc::counters), also while the program runs: a wait handler
// is called each time the program waits for a key.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "wendril/key_words.h"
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
  // the ones that find it full wait in the host, none is dropped. A character is a word too, but
  // not a key's: type('a') is 0x0061, with no scan code; type text with type_text.
  void type(std::uint16_t word) { script_.push_back({word, typed_after_, std::nullopt}); }
  void type(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t w : words) type(w);
  }
  // Types `text` (UTF-8) key by key, as a user at a US-layout keyboard would: printable ASCII as
  // its key with or without Shift, '\n' and '\r' as Enter, '\t' as Tab, '\b' as Backspace, 0x1B as
  // Esc, other control characters as Ctrl with a letter (so 0x03 is Ctrl-C), and a character of
  // code page 437 above 0x7F the way Alt and the keypad digits type it (scan code 0). Escape
  // sequences are not decoded: "\x1b[A" is Esc, '[' and 'A'. Throws std::invalid_argument, having
  // typed nothing, when a character has no key and no code page 437 code, or the text is not UTF-8.
  void type_text(std::string_view text);
  // The keys typed from now on come only after the program has made `queries` more keyboard
  // service calls (a user who waits before pressing them). A program that blocks for a key before
  // then gets the next one at once: time passes while it waits, and the keys typed with it (up
  // to the next pause) come with it. pause(0) changes nothing.
  void pause(std::uint64_t queries) { typed_after_ = std::max(typed_after_, clock_) + queries; }
  // What the mouse will do, in order with the keys typed: one report (wendril/pc.h), or a press and
  // release of `button` (0 left, 1 right, 2 middle) on a cell, two reports. A report reaches the
  // driver when its turn comes at a keyboard or mouse service.
  void mouse(const MouseReport& report) { script_.push_back({0, typed_after_, report}); }
  void click(int row, int column, int button = 0) {
    mouse({.buttons = static_cast<std::uint8_t>(1U << button), .row = row, .column = column});
    mouse({.buttons = 0, .row = row, .column = column});
  }
  // Keys and mouse reports not handed over yet.
  [[nodiscard]] std::size_t keys_left() const { return script_.size(); }
  // How often the machine asked this host for keys or the mouse.
  [[nodiscard]] std::uint64_t queries() const { return queries_; }

  // Called each time the program waits for a key with none in the BIOS buffer, before a key is
  // handed over: the display then shows what a user would see while the program waits (the
  // terminal host presents it at exactly this moment), so the handler can read it (snapshot,
  // display_text) and type what comes next. A program driven this way runs step by step, one wait
  // at a time. When the handler leaves no key at all, the wait ends in ScriptExhausted as without
  // a handler; an exception that the handler throws leaves through the program's key read, which
  // is a way to end a program that never stops by itself. The handler may replace itself.
  using WaitHandler = std::function<void(HeadlessHost&)>;
  void on_wait(WaitHandler handler) { wait_handler_ = std::move(handler); }
  // How often the program has waited for a key so far (each call of the wait handler is one).
  [[nodiscard]] std::uint64_t waits() const { return waits_; }

  // Moves the keys whose time has come into the buffer; throws ScriptExhausted when the program
  // would wait (`block`, empty buffer) and no key is left.
  void service_keyboard(KeyBuffer& buffer, bool block) override;
  // Hands over the keys and mouse reports whose time has come, as service_keyboard does without
  // waiting: one more query.
  void service_mouse(KeyBuffer& buffer) override;
  // The program waits for a key or the mouse: a wait, as when it blocks for a key (the wait
  // handler runs, and with nothing left to hand over, ScriptExhausted).
  void wait_for_input(KeyBuffer& buffer) override;
  // Drops the keys whose time has come but that are still here (the buffer was full); the keys of
  // later pauses stay.
  void discard_typeahead() override;
  void break_program() override { throw ProgramBreak(); }
  // Records that the program gave the console back (endwin); the next keyboard service takes it
  // again. Nothing else changes: the display keeps what it holds.
  void give_back() override {
    ++give_backs_;
    given_back_ = true;
  }
  // Nothing to ring: the bell is counted in the machine's counters (bells).
  void ring_bell() override;
  // How often the program has given the console back, and whether it is given back now (no
  // keyboard service since).
  [[nodiscard]] std::uint64_t give_backs() const { return give_backs_; }
  [[nodiscard]] bool given_back() const { return given_back_; }

 private:
  struct Typed {
    std::uint16_t word;
    std::uint64_t after_query;
    std::optional<MouseReport> report;  // a mouse report in place of a key
  };
  // One wait of the program: the handler, then the time of the next entry has come.
  void wait();
  // Hands over the entries whose time has come, in order, while the buffer has room for keys.
  void deliver(KeyBuffer& buffer);
  std::deque<Typed> script_;
  WaitHandler wait_handler_;
  std::uint64_t waits_ = 0;
  std::uint64_t give_backs_ = 0;
  bool given_back_ = false;
  std::uint64_t typed_after_ = 0;
  std::uint64_t queries_ = 0;
  // Service calls that have passed, moved on when a waiting program gets a key early. A key comes
  // in the first call that starts with clock_ >= its after_query.
  std::uint64_t clock_ = 0;
};

// Installs a fresh headless host on a freshly powered-on machine and returns it (owned by the
// machine). For a test's set-up.
HeadlessHost& install_headless(std::uint8_t mode = 3);

// What the display shows now, read for a test. Rows and columns count from 0 at the top-left; a
// place off the 80 x 25 screen reads as nothing (no character, attribute 0).
// The characters of `length` cells from (row, column) on, one code page 437 byte each.
[[nodiscard]] std::string display_text(int row, int column, int length);
// The characters of a whole row, without the blanks at its end.
[[nodiscard]] std::string display_row(int row);
// The attribute byte of one cell as the display holds it (the adapter has already given a cell
// without colour bits foreground 7, so A_NORMAL text reads 0x07).
[[nodiscard]] std::uint8_t display_attribute(int row, int column);

}  // namespace wendril::pc
