// The BIOS keyboard service, int 16h, over the 16-word type-ahead buffer. The buffer holds words as
// an enhanced (101-key) keyboard's BIOS stores them; functions 00h and 01h undo the enhanced
// storage tricks and hand over only what an 84-key keyboard could produce, and the AT enhanced
// keyboard functions 10h and 11h hand over every word, the grey keys' 0xE0 character kept.
#include "keyboard_bios.h"

#include <algorithm>
#include <array>

#include "machine.h"

namespace wendril::pc {
namespace detail {
namespace {

// The highest scan code of an 84-key keyboard (Ctrl-PgUp); the enhanced ones above are dropped.
constexpr std::uint8_t kLastConventionalScan = 0x84;
// Characters the enhanced BIOS stores in place of 0: grey-block keys, and "fill-in" combinations
// that an 84-key keyboard does not have.
constexpr std::uint8_t kGreyKeyCharacter = 0xE0;
constexpr std::uint8_t kFillInCharacter = 0xF0;
// Keypad Enter and keypad / are stored with scan 0xE0; the conventional read gives them the scans
// of the main keys they stand for.
constexpr std::uint8_t kKeypadScan = 0xE0;
struct KeypadKey {
  std::uint8_t character;
  std::uint8_t scan;
};
constexpr std::array<KeypadKey, 2> kKeypadKeys = {{
    {0x0D, 0x1C},  // Enter
    {0x0A, 0x1C},  // Ctrl-Enter
}};
constexpr std::uint8_t kKeypadSlashScan = 0x35;  // keypad /, plain or shifted

std::uint16_t make_word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

}  // namespace

std::optional<std::uint16_t> conventional_word(std::uint16_t stored) {
  const auto scan = static_cast<std::uint8_t>(stored >> 8);
  const auto character = static_cast<std::uint8_t>(stored & 0xFF);
  if (scan == kKeypadScan) {
    const auto key = std::find_if(kKeypadKeys.begin(), kKeypadKeys.end(),
                                  [&](const KeypadKey& k) { return k.character == character; });
    return make_word(key != kKeypadKeys.end() ? key->scan : kKeypadSlashScan, character);
  }
  if (scan > kLastConventionalScan) return std::nullopt;
  // With scan 0 these characters were typed with Alt and the keypad digits: real characters.
  if (scan == 0) return stored;
  if (character == kFillInCharacter) return std::nullopt;
  if (character == kGreyKeyCharacter) return make_word(scan, 0);
  return stored;
}

std::uint16_t enhanced_word(std::uint16_t stored) {
  const auto scan = static_cast<std::uint8_t>(stored >> 8);
  const auto character = static_cast<std::uint8_t>(stored & 0xFF);
  if (scan != 0 && character == kFillInCharacter) return make_word(scan, 0);
  return stored;
}

std::uint16_t dos_word(std::uint16_t stored) {
  const std::uint16_t word = enhanced_word(stored);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  if (scan != 0 && character == kGreyKeyCharacter) return make_word(scan, 0);
  return word;
}

void drop_discarded_words() {
  KeyBuffer& keys = machine().keys;
  while (!keys.empty() && !conventional_word(keys.front())) keys.pop();
}

void begin_keyboard_call(bool block) {
  ++machine().counters.keyboard_queries;
  host().service_keyboard(machine().keys, block);
}

}  // namespace detail

namespace {

using detail::machine;

// 00h: wait for a key and take it.
void read_key(Regs& r) {
  detail::drop_discarded_words();
  detail::begin_keyboard_call(machine().keys.empty());
  for (;;) {
    detail::drop_discarded_words();
    if (!machine().keys.empty()) break;
    // The host handed over only keys that an 84-key keyboard does not have: wait on.
    host().service_keyboard(machine().keys, true);
  }
  r.set_ax(*detail::conventional_word(machine().keys.pop()));
}

// 01h: is a key waiting? It stays in the buffer; what it shows is what 00h returns next.
void peek_key(Regs& r) {
  detail::drop_discarded_words();
  detail::begin_keyboard_call(false);
  detail::drop_discarded_words();
  r.zf = machine().keys.empty();
  if (!r.zf) r.set_ax(*detail::conventional_word(machine().keys.front()));
}

// 10h: wait for a key and take it, whatever key it is.
void read_enhanced_key(Regs& r) {
  detail::begin_keyboard_call(machine().keys.empty());
  while (machine().keys.empty()) host().service_keyboard(machine().keys, true);
  r.set_ax(detail::enhanced_word(machine().keys.pop()));
}

// 11h: is any key waiting? It stays in the buffer.
void peek_enhanced_key(Regs& r) {
  detail::begin_keyboard_call(false);
  r.zf = machine().keys.empty();
  if (!r.zf) r.set_ax(detail::enhanced_word(machine().keys.front()));
}

// 05h: store a word (CH scan code, CL character) at the end of the buffer, as if typed; AL 0 when
// stored, 1 when the buffer was full. The keyboard itself is not asked.
void store_key(Regs& r) {
  const auto word = static_cast<std::uint16_t>(r.ch << 8 | r.cl);
  r.al = machine().keys.push(word) ? 0 : 1;
}

struct Function {
  std::uint8_t number;
  void (*run)(Regs&);
};
constexpr std::array<Function, 5> kFunctions = {{
    {0x00, read_key},
    {0x01, peek_key},
    {0x05, store_key},
    {0x10, read_enhanced_key},
    {0x11, peek_enhanced_key},
}};

}  // namespace

void int16(Regs& r) {
  detail::ensure_host();
  const auto function = std::find_if(kFunctions.begin(), kFunctions.end(),
                                     [&](const Function& f) { return f.number == r.ah; });
  if (function != kFunctions.end()) function->run(r);
}

}  // namespace wendril::pc
