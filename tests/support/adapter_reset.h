// The adapter's state put back to its initial values, for tests that start it again and again.
#pragma once

#include "wendril/adapter.h"

namespace wendril::test {

inline void reset_adapter() {
  video_segment = 0;
  video_columns = 80;
  cursor_on = 1;
  saved_shape = CursorShape{};
  kbd_pending_scan = 0;
  mou_level = -1;
}

}  // namespace wendril::test
