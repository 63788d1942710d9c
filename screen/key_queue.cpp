// flushinp and ungetch: keys thrown away, and one key given back.
//
// A key pushed back waits where an untranslated extended key leaves its scan code, in
// pending_key, which wgetch looks at before the keyboard: one place, so one key.
#include "wendril/adapter.h"
#include "wendril/pc_services.h"
#include "wendril/screen.h"

namespace wendril {

std::int16_t flushinp() {
  constexpr std::uint8_t kDosFlushThenInput = 0x0C;
  pending_key = 0;
  kbd_pending_scan = 0;
  pc::Regs regs;
  regs.ah = kDosFlushThenInput;
  regs.al = 0;  // no input function after the flush
  pc::int21(regs);
  return OK;
}

std::int16_t ungetch(int ch) {
  constexpr int kLastKey = 0x7FFF;  // what wgetch's 16-bit signed result can give back
  if (pending_key != 0 || ch <= 0 || ch > kLastKey) return ERR;
  if (ch > 0xFF && (input_mode & IM_ECHO) != 0) return ERR;
  pending_key = static_cast<std::uint16_t>(ch);
  return OK;
}

}  // namespace wendril
