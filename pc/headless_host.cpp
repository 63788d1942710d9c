#include "wendril/headless_host.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "machine.h"
#include "wendril/terminal/key_decoder.h"
#include "wendril/terminal/picture.h"

namespace wendril::pc {

namespace {

// The bytes of the UTF-8 character that starts with `lead`; 0 for a byte that starts none.
std::size_t utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The word of the key that types one character. The terminal's key decoder knows the key behind
// every byte and every code page 437 character; each character is given to it alone and complete
// (timed out), so Esc stays Esc and no sequence forms across characters. Backspace is 0x08 here,
// where terminals differ.
std::uint16_t key_for(std::span<const std::uint8_t> character) {
  if (character.size() == 1 && (character[0] == '\n' || character[0] == '\r')) return keys::kEnter;
  const terminal::KeyResult key = terminal::decode_key(character, true, {.erase = 0x08});
  if (key.status != terminal::KeyStatus::kKey || key.length != character.size()) {
    throw std::invalid_argument("type_text: a character that no PC key types");
  }
  return key.word;
}

}  // namespace

void HeadlessHost::type_text(std::string_view text) {
  std::vector<std::uint16_t> words;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_length(bytes[at]);
    if (length == 0 || at + length > bytes.size()) {
      throw std::invalid_argument("type_text: the text is not UTF-8");
    }
    words.push_back(key_for(bytes.subspan(at, length)));
    at += length;
  }
  for (std::uint16_t word : words) type(word);
}

void HeadlessHost::wait() {
  ++waits_;
  if (wait_handler_) {
    // A copy, so that a handler that replaces itself is not destroyed while it runs.
    const WaitHandler handler = wait_handler_;
    handler(*this);
  }
  if (script_.empty()) throw ScriptExhausted();
  clock_ = std::max(clock_, script_.front().after_query);
}

void HeadlessHost::deliver(KeyBuffer& buffer) {
  while (!script_.empty() && script_.front().after_query <= clock_) {
    const Typed& next = script_.front();
    if (next.report) {
      feed_mouse(*next.report);
    } else if (buffer.full()) {
      break;
    } else {
      buffer.push(next.word);
    }
    script_.pop_front();
  }
  ++clock_;
}

void HeadlessHost::ring_bell() { ++detail::machine().counters.bells; }

void HeadlessHost::service_keyboard(KeyBuffer& buffer, bool block) {
  ++queries_;
  given_back_ = false;
  if (block && buffer.empty()) wait();
  deliver(buffer);
}

void HeadlessHost::service_mouse(KeyBuffer& buffer) {
  ++queries_;
  given_back_ = false;
  deliver(buffer);
}

void HeadlessHost::wait_for_input(KeyBuffer& buffer) {
  ++queries_;
  given_back_ = false;
  if (buffer.empty()) wait();
  deliver(buffer);
}

void HeadlessHost::discard_typeahead() {
  // The DOS flush is the keyboard's: the mouse reports of that time stay, and come first.
  std::deque<Typed> kept;
  while (!script_.empty() && script_.front().after_query < clock_) {
    if (script_.front().report) kept.push_back(script_.front());
    script_.pop_front();
  }
  script_.insert(script_.begin(), kept.begin(), kept.end());
}

HeadlessHost& install_headless(std::uint8_t mode) {
  auto headless = std::make_unique<HeadlessHost>();
  HeadlessHost& installed = *headless;
  install_host(std::move(headless));
  power_on(mode);
  return installed;
}

namespace {

bool on_screen(int row, int column) {
  return row >= 0 && row < terminal::kRows && column >= 0 && column < terminal::kColumns;
}

}  // namespace

std::string display_text(int row, int column, int length) {
  const terminal::Picture shown = snapshot();
  std::string text;
  for (int c = column; c < column + length; ++c) {
    if (on_screen(row, c)) text += static_cast<char>(shown.at(row, c) & 0xFF);
  }
  return text;
}

std::string display_row(int row) {
  std::string text = display_text(row, 0, terminal::kColumns);
  const std::size_t end = text.find_last_not_of(std::string_view("\x20\x00", 2));
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::uint8_t display_attribute(int row, int column) {
  if (!on_screen(row, column)) return 0;
  return static_cast<std::uint8_t>(snapshot().at(row, column) >> 8);
}

}  // namespace wendril::pc
