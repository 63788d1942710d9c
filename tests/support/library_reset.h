// The library's and the adapter's state put back to their initial values, for tests and fuzzers
// that start the library again and again in one process.
#pragma once

#include "adapter_reset.h"
#include "wendril/screen.h"

namespace wendril::test {

// Windows made before stay allocated (in the library's registry) but are no longer reachable from
// the library's state.
inline void reset_library() {
  COLS = 80;
  LINES = 25;
  stdscr = curscr = newscr = pending_window = nullptr;
  input_mode = 0;
  pending_key = 0;
  curs_set(1);  // with no screens yet it only sets what the first refresh does
  reset_adapter();
  mouse_off();  // with the adapter's pointer hidden it only forgets the mouse
}

}  // namespace wendril::test
