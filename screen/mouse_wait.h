// The one place where key input meets the mouse: set by mouse_on, so that a program that never
// starts the mouse links none of it.
#pragma once

#include <cstdint>

#include "wendril/screen.h"

namespace wendril::detail {

// Waits for a key or a mouse event for a WF_MOUSE window: KEY_MOUSE when an event waits, 0 when a
// key does (wgetch reads it), -1 when neither does and the window is WF_NODELAY. Null while the
// mouse is not started.
extern std::int16_t (*mouse_wait)(Window* win);

}  // namespace wendril::detail
