// The DOS console services, int 21h, that read the keyboard. DOS reads the BIOS buffer itself (the
// enhanced read, as DOS does with a 101-key keyboard fitted) and hands programs one byte at a time:
// an extended key gives 0, and DOS holds its scan code for the next call.
#include <algorithm>
#include <array>

#include "keyboard_bios.h"
#include "machine.h"

namespace wendril::pc {
namespace {

using detail::machine;

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint16_t kCtrlBreakWord = 0x0000;  // what the BIOS stores for Ctrl-Break
constexpr std::uint8_t kDirectConsoleIo = 0x06;
constexpr std::uint8_t kDirectInput = 0xFF;  // DL of function 06h: input, not output

// One byte from the buffer, with the extended-key convention; the buffer must not be empty.
std::uint8_t take_byte() {
  const std::uint16_t word = detail::dos_word(machine().keys.pop());
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  if (character == 0) machine().dos_held_scan = static_cast<std::uint8_t>(word >> 8);
  return character;
}

bool is_break(std::uint16_t stored) {
  return (stored & 0xFF) == kCtrlC || stored == kCtrlBreakWord;
}

// 08h: character input without echo; waits. Ctrl-C and Ctrl-Break run the break handling.
void character_input(Regs& r) {
  detail::Machine& m = machine();
  detail::begin_keyboard_call(m.dos_held_scan == 0 && m.keys.empty());
  if (m.dos_held_scan != 0) {
    r.al = m.dos_held_scan;
    m.dos_held_scan = 0;
    return;
  }
  for (;;) {
    while (m.keys.empty()) host().service_keyboard(m.keys, true);
    const std::uint16_t stored = m.keys.front();
    if (is_break(stored)) {
      m.keys.pop();
      // A break handler that returns lets DOS start the call again.
      host().break_program();
      continue;
    }
    r.al = take_byte();
    return;
  }
}

// 0Bh: input status. DOS checks for Ctrl-C here too, so a program that only polls the keyboard
// can still be broken off.
void input_status(Regs& r) {
  detail::Machine& m = machine();
  detail::begin_keyboard_call(false);
  while (m.dos_held_scan == 0 && !m.keys.empty() && is_break(m.keys.front())) {
    m.keys.pop();
    host().break_program();
  }
  const bool waiting = m.dos_held_scan != 0 || !m.keys.empty();
  r.al = waiting ? 0xFF : 0x00;
}

// 0Ch: flush the keyboard buffer, and what the user has typed that the host still holds, then run
// console function AL. Only direct console input without waiting (06h, DL 0xFF) is provided; it
// does no Ctrl-C check.
void flush_then_input(Regs& r) {
  detail::Machine& m = machine();
  detail::begin_keyboard_call(false);
  m.keys.clear();
  m.dos_held_scan = 0;
  host().discard_typeahead();
  if (r.al != kDirectConsoleIo || r.dl != kDirectInput) return;
  // Keys reach the buffer only when the host is asked, so the flush has left nothing to read.
  r.zf = true;
  r.al = 0;
}

struct Function {
  std::uint8_t number;
  void (*run)(Regs&);
};
constexpr std::array<Function, 3> kFunctions = {{
    {0x08, character_input},
    {0x0B, input_status},
    {0x0C, flush_then_input},
}};

}  // namespace

void int21(Regs& r) {
  detail::ensure_host();
  const auto function = std::find_if(kFunctions.begin(), kFunctions.end(),
                                     [&](const Function& f) { return f.number == r.ah; });
  if (function != kFunctions.end()) function->run(r);
}

}  // namespace wendril::pc
